/*
 * Answers the page's open, save and message calls with GTK dialogs. No call waits for the user:
 * the handler shows a modal dialog and returns, and a response signal later sends the answer from
 * the main loop. Until then the reply handle is kept alive in a heap record for the file choosers,
 * and as data attached to the widget for messages. File choosers answer with a path, a list of
 * paths or null; messages answer with true or false.
 */
#include "platform/plugins/dialog.hpp"

#include <cctype>

#include "platform/gobject_ptr.hpp"
#include "platform/host.hpp"
#include "platform/plugin_args.hpp"

namespace korvenast::platform {
namespace {

// "pdf" becomes "*.[pP][dD][fF]": the file system's names are case-sensitive, the user's intent is not.
std::string case_insensitive_pattern(const std::string& extension) {
  std::string pattern = "*.";
  for (const char c : extension) {
    // Takes the extension without its dot; characters other than letters stay as they are, so "7z"
    // gives "*.7[zZ]". The cast is needed because the ctype functions are undefined for a negative
    // char.
    if (std::isalpha(static_cast<unsigned char>(c))) {
      pattern += '[';
      pattern += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      pattern += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      pattern += ']';
    } else {
      pattern += c;
    }
  }
  return pattern;
}

void add_filters(GtkFileChooser* chooser, const Json& args) {
  const auto it = args.find("filters");
  if (it == args.end() || !it->is_array()) return;
  for (const Json& f : *it) {
    if (!f.is_object()) continue;
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, string_arg(f, "name").c_str());
    if (const auto ext = f.find("extensions"); ext != f.end() && ext->is_array()) {
      for (const Json& e : *ext) {
        if (!e.is_string()) continue;
        const std::string text = e.get<std::string>();
        // "*" is passed on bare, since "*.*" would hide names without a dot. The temporary pattern
        // lives until the call has returned, and GTK keeps its own copy.
        gtk_file_filter_add_pattern(filter, text == "*" ? "*" : case_insensitive_pattern(text).c_str());
      }
    }
    gtk_file_chooser_add_filter(chooser, filter);
  }
}

// What the response handler needs once show_chooser has returned. It holds the one reference to
// the chooser taken at creation, and the handler frees it.
struct ChooserCall {
  GtkFileChooserNative* chooser;
  bool multiple;
  std::shared_ptr<ReplyHandle> reply;
};

void on_chooser_response(GtkNativeDialog* dialog, int response, gpointer data) {
  std::unique_ptr<ChooserCall> call(static_cast<ChooserCall*>(data));
  Json result = nullptr;
  // Any other response, such as Cancel or a closed dialog, leaves the result null.
  if (response == GTK_RESPONSE_ACCEPT) {
    GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
    Json paths = Json::array();
    for (GSList* l = files; l; l = l->next) {
      paths.push_back(std::string(static_cast<char*>(l->data)));
      g_free(l->data);
    }
    g_slist_free(files);
    // An accepted list can be empty, as GTK leaves out files without a local path; a single choice
    // then answers null.
    if (call->multiple) {
      result = std::move(paths);
    } else if (!paths.empty()) {
      result = paths[0];
    }
  }
  call->reply->send(reply_value(std::move(result)));
  // Drops the reference from gtk_file_chooser_native_new; the chooser is not a widget, so no
  // gtk_widget_destroy applies to it.
  g_object_unref(call->chooser);
}

void show_chooser(PluginCall& call, GtkFileChooserAction action, const char* accept) {
  const std::string title = string_arg(call.args, "title");
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(title.empty() ? nullptr : title.c_str(),
                                                              call.window->window, action, accept, "_Cancel");
  auto* chooser_widget = GTK_FILE_CHOOSER(chooser);
  // Only an open dialog can take several files; for a folder or a save the flag is ignored and one
  // path comes back.
  const bool multiple = action == GTK_FILE_CHOOSER_ACTION_OPEN && bool_arg(call.args, "multiple");
  gtk_file_chooser_set_select_multiple(chooser_widget, multiple);
  add_filters(chooser_widget, call.args);

  const std::string default_path = string_arg(call.args, "defaultPath");
  if (!default_path.empty()) {
    if (action == GTK_FILE_CHOOSER_ACTION_SAVE) {
      gtk_file_chooser_set_do_overwrite_confirmation(chooser_widget, TRUE);
      // A file to be saved may not exist yet, so folder and name are set apart: "/docs/a.pdf"
      // gives "/docs/" and "a.pdf". Keeping the slash makes "/a.pdf" start in "/" and not in an
      // empty folder name.
      const auto slash = default_path.rfind('/');
      if (slash != std::string::npos) {
        gtk_file_chooser_set_current_folder(chooser_widget, default_path.substr(0, slash + 1).c_str());
        gtk_file_chooser_set_current_name(chooser_widget, default_path.substr(slash + 1).c_str());
      } else {
        gtk_file_chooser_set_current_name(chooser_widget, default_path.c_str());
      }
    } else if (g_file_test(default_path.c_str(), G_FILE_TEST_IS_DIR)) {
      // An existing folder is where the dialog starts; set_filename would show its parent with the
      // folder selected.
      gtk_file_chooser_set_current_folder(chooser_widget, default_path.c_str());
    } else {
      gtk_file_chooser_set_filename(chooser_widget, default_path.c_str());
    }
  } else if (action == GTK_FILE_CHOOSER_ACTION_SAVE) {
    gtk_file_chooser_set_do_overwrite_confirmation(chooser_widget, TRUE);
  } else if (action == GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER) {
    // GTK would start in Recent, where no folder can be chosen or typed.
    gtk_file_chooser_set_current_folder(chooser_widget, g_get_home_dir());
  }

  auto* pending = new ChooserCall{chooser, multiple, call.reply};
  g_signal_connect(chooser, "response", G_CALLBACK(on_chooser_response), pending);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

void show_message(PluginCall& call) {
  const std::string kind = string_arg(call.args, "kind");
  const std::string buttons = string_arg(call.args, "buttons");
  const GtkMessageType type = kind == "warning" ? GTK_MESSAGE_WARNING
                              : kind == "error" ? GTK_MESSAGE_ERROR
                                                : GTK_MESSAGE_INFO;
  GtkWidget* dialog = gtk_message_dialog_new(
      call.window->window, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), type,
      GTK_BUTTONS_NONE, "%s", string_arg(call.args, "title").c_str());
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", string_arg(call.args, "message").c_str());
  if (string_arg(call.args, "title").empty()) {
    // Without a title the message moves up to the main text, which would otherwise be blank. The
    // first nullptr clears the secondary text, the second ends the argument list.
    g_object_set(dialog, "text", string_arg(call.args, "message").c_str(), "secondary-text", nullptr, nullptr);
  }
  if (buttons == "YesNo") {
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), "No", GTK_RESPONSE_NO, "Yes", GTK_RESPONSE_YES, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_YES);
  } else if (buttons == "OkCancel") {
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), "Cancel", GTK_RESPONSE_CANCEL, "OK", GTK_RESPONSE_OK, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  } else {
    gtk_dialog_add_button(GTK_DIALOG(dialog), "OK", GTK_RESPONSE_OK);
  }
  gtk_window_set_title(GTK_WINDOW(dialog), string_arg(call.args, "title").c_str());
  // The reply lives with the dialog: destroyed unanswered (its window closed), it still settles the promise.
  auto* reply = new std::shared_ptr<ReplyHandle>(call.reply);
  g_object_set_data_full(G_OBJECT(dialog), "korvenast-reply", reply,
                         [](gpointer p) { delete static_cast<std::shared_ptr<ReplyHandle>*>(p); });
  // Yes and OK answer true; No, Cancel, Escape and closing the dialog answer false. Destroying the
  // dialog deletes the attached handle, so the reply is sent first.
  g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* dialog, int response, gpointer) {
                     auto* reply = static_cast<std::shared_ptr<ReplyHandle>*>(
                         g_object_get_data(G_OBJECT(dialog), "korvenast-reply"));
                     (*reply)->send(reply_value(response == GTK_RESPONSE_YES || response == GTK_RESPONSE_OK));
                     gtk_widget_destroy(GTK_WIDGET(dialog));
                   }),
                   nullptr);
  gtk_widget_show_all(dialog);
}

class DialogPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "dialog"; }
  // True means the command was taken on, not that the user has answered.
  bool handle(PluginCall& call) override {
    if (call.command == "open") {
      show_chooser(
          call, bool_arg(call.args, "directory") ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN,
          "_Open");
    } else if (call.command == "save") {
      show_chooser(call, GTK_FILE_CHOOSER_ACTION_SAVE, "_Save");
    } else if (call.command == "message") {
      show_message(call);
    } else {
      return false;
    }
    return true;
  }
};

}  // namespace

std::unique_ptr<Plugin> make_dialog_plugin() { return std::make_unique<DialogPlugin>(); }

}  // namespace korvenast::platform
