#include "platform/plugins/print.hpp"

#include <algorithm>
#include <cmath>

#include "platform/host.hpp"
#include "platform/page_services.hpp"
#include "platform/plugin_args.hpp"

namespace korvenast::platform {
namespace {

// A square page prints on a landscape sheet too.
bool prints_landscape(PageSize size) { return size.width >= size.height; }

// The standard paper the page was made for, either way round and within two points; null when there is none.
GtkPaperSize* paper_for(PageSize page) {
  constexpr double kSlack = 2.0;
  const double short_side = std::min(page.width, page.height);
  const double long_side = std::max(page.width, page.height);
  GtkPaperSize* found = nullptr;
  GList* papers = gtk_paper_size_get_paper_sizes(FALSE);
  for (GList* item = papers; item && !found; item = item->next) {
    auto* paper = static_cast<GtkPaperSize*>(item->data);
    const double width = gtk_paper_size_get_width(paper, GTK_UNIT_POINTS);
    const double height = gtk_paper_size_get_height(paper, GTK_UNIT_POINTS);
    if (std::abs(std::min(width, height) - short_side) <= kSlack &&
        std::abs(std::max(width, height) - long_side) <= kSlack) {
      found = gtk_paper_size_copy(paper);
    }
  }
  g_list_free_full(papers, reinterpret_cast<GDestroyNotify>(gtk_paper_size_free));
  return found;
}

// The print setup starts on the paper of the first page, so a drawing set is not shrunk onto the locale's paper;
// a printer without that paper falls back to its own.
void start_on_first_page_paper(GtkPrintOperation* operation, PageSize first) {
  GtkPaperSize* paper = paper_for(first);
  if (!paper) return;
  GtkPageSetup* setup = gtk_page_setup_new();
  gtk_page_setup_set_paper_size(setup, paper);
  gtk_print_operation_set_default_page_setup(operation, setup);
  g_object_unref(setup);
  gtk_paper_size_free(paper);
}

struct PrintRun {
  PdfPages pdf;
  std::vector<PageSize> sizes;
  std::shared_ptr<ReplyHandle> reply;
  GtkPrintSettings** remembered;
};

void on_request_page_setup(GtkPrintOperation*, GtkPrintContext*, int page, GtkPageSetup* setup, gpointer data) {
  const auto* run = static_cast<PrintRun*>(data);
  const bool landscape = page >= 0 && static_cast<std::size_t>(page) < run->sizes.size() &&
                         prints_landscape(run->sizes[static_cast<std::size_t>(page)]);
  gtk_page_setup_set_orientation(setup, landscape ? GTK_PAGE_ORIENTATION_LANDSCAPE : GTK_PAGE_ORIENTATION_PORTRAIT);
}

void on_draw_page(GtkPrintOperation*, GtkPrintContext* context, int page, gpointer data) {
  const auto* run = static_cast<PrintRun*>(data);
  run->pdf.draw_fitted(static_cast<std::uint32_t>(page) + 1, gtk_print_context_get_cairo_context(context),
                       gtk_print_context_get_width(context), gtk_print_context_get_height(context));
}

void finish(GtkPrintOperation* operation, GtkPrintOperationResult result, PrintRun& run) {
  if (run.reply->used()) return;
  if (result == GTK_PRINT_OPERATION_RESULT_ERROR) {
    GError* error = nullptr;
    gtk_print_operation_get_error(operation, &error);
    run.reply->send(reply_error(std::string("print: ") + (error ? error->message : "unknown error")));
    if (error) g_error_free(error);
    return;
  }
  if (result == GTK_PRINT_OPERATION_RESULT_APPLY) {
    // The next print starts from the printer and options chosen now.
    if (*run.remembered) g_object_unref(*run.remembered);
    *run.remembered = gtk_print_settings_copy(gtk_print_operation_get_print_settings(operation));
  }
  // True when the pages went to the printer, false when the user cancelled.
  run.reply->send(reply_value(result == GTK_PRINT_OPERATION_RESULT_APPLY));
}

class PrintPlugin final : public Plugin {
 public:
  ~PrintPlugin() override {
    if (settings_) g_object_unref(settings_);
  }
  std::string_view name() const override { return "print"; }
  bool handle(PluginCall& call) override {
    if (call.command != "print_pdf") return false;
    print_pdf(call);
    return true;
  }

 private:
  void print_pdf(PluginCall& call) {
    auto pdf = PdfPages::open(string_arg(call.args, "path"));
    if (!pdf) {
      call.reply->send(reply_error(pdf.error()));
      return;
    }
    auto sizes = pdf->sizes();
    if (!sizes) {
      call.reply->send(reply_error(sizes.error()));
      return;
    }
    if (sizes->empty()) {
      call.reply->send(reply_error("print: the document has no pages"));
      return;
    }
    const auto pages = static_cast<int>(sizes->size());
    GtkPrintOperation* operation = gtk_print_operation_new();
    // The run lives with the operation, which the done handler releases.
    auto* run = new PrintRun{std::move(*pdf), std::move(*sizes), call.reply, &settings_};
    g_object_set_data_full(G_OBJECT(operation), "korvenast-print-run", run,
                           [](gpointer p) { delete static_cast<PrintRun*>(p); });
    const std::string title = string_arg(call.args, "title");
    gtk_print_operation_set_job_name(operation, title.empty() ? "document" : title.c_str());
    gtk_print_operation_set_n_pages(operation, pages);
    gtk_print_operation_set_unit(operation, GTK_UNIT_POINTS);
    gtk_print_operation_set_allow_async(operation, TRUE);
    if (settings_) gtk_print_operation_set_print_settings(operation, settings_);
    start_on_first_page_paper(operation, run->sizes.front());
    g_signal_connect(operation, "request-page-setup", G_CALLBACK(on_request_page_setup), run);
    g_signal_connect(operation, "draw-page", G_CALLBACK(on_draw_page), run);
    g_signal_connect(operation, "done",
                     G_CALLBACK(+[](GtkPrintOperation* op, GtkPrintOperationResult result, gpointer data) {
                       finish(op, result, *static_cast<PrintRun*>(data));
                       g_object_unref(op);
                     }),
                     run);

    GError* error = nullptr;
    const GtkPrintOperationResult result =
        gtk_print_operation_run(operation, GTK_PRINT_OPERATION_ACTION_PRINT_DIALOG, call.window->window, &error);
    if (result == GTK_PRINT_OPERATION_RESULT_IN_PROGRESS) return;
    // Finished at once: "done" may not come, so answer here; a later "done" finds the reply used.
    if (result == GTK_PRINT_OPERATION_RESULT_ERROR && error) {
      run->reply->send(reply_error(std::string("print: ") + error->message));
    } else {
      finish(operation, result, *run);
    }
    if (error) g_error_free(error);
  }

  GtkPrintSettings* settings_ = nullptr;
};

}  // namespace

std::unique_ptr<Plugin> make_print_plugin() { return std::make_unique<PrintPlugin>(); }

}  // namespace korvenast::platform
