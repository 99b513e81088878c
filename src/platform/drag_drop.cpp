// Files dragged from the desktop onto a window reach its page as paths, not as dropped files.

#include "platform/gobject_ptr.hpp"
#include "platform/host.hpp"

namespace korvenast::platform {
namespace {

// Set by connect_file_drops and shared by the handlers below, which are connected without user
// data. While it is null, window_of finds no window.
Host* g_drop_host = nullptr;

GdkAtom uri_list_atom() { return gdk_atom_intern_static_string("text/uri-list"); }

// A drag of files from outside the program (drags inside the page pass to the web view).
bool is_file_drag(GdkDragContext* context) {
  // GTK knows a source widget only for drags that began in this program.
  if (gtk_drag_get_source_widget(context)) return false;
  for (GList* l = gdk_drag_context_list_targets(context); l; l = l->next) {
    if (GDK_POINTER_TO_ATOM(l->data) == uri_list_atom()) return true;
  }
  return false;
}

AppWindow* window_of(GtkWidget* view) {
  return g_drop_host ? g_drop_host->window_for_view(WEBKIT_WEB_VIEW(view)) : nullptr;
}

// GTK reports logical pixels and the page gets device pixels: (100, 50) at scale 2 becomes (200,
// 100).
Json position(GtkWidget* view, int x, int y) {
  const int scale = gtk_widget_get_scale_factor(view);
  return {{"x", x * scale}, {"y", y * scale}};
}

// Returning FALSE passes the drag on to the web view's own handling; TRUE claims it for the
// window.
gboolean on_drag_motion(GtkWidget* view, GdkDragContext* context, int x, int y, guint time, gpointer) {
  if (!is_file_drag(context)) return FALSE;
  AppWindow* w = window_of(view);
  if (!w) return FALSE;
  // The pointer came back before the idle turn ran, so the page never hears of that leave.
  if (w->pending_drag_leave) {
    g_source_remove(w->pending_drag_leave);
    w->pending_drag_leave = 0;
  }
  // Motion repeats for as long as the pointer moves, but the page gets one enter per drag. The
  // paths are empty because the data is requested only at the drop.
  if (!w->file_drag_active) {
    w->file_drag_active = true;
    g_drop_host->emit_to(w->label, "window:drag-enter", {{"paths", Json::array()}, {"position", position(view, x, y)}});
  }
  gdk_drag_status(context, GDK_ACTION_COPY, time);
  return TRUE;
}

// GTK sends a leave just before a drop: wait one idle turn so that a drop can cancel it.
void on_drag_leave(GtkWidget* view, GdkDragContext* context, guint, gpointer) {
  AppWindow* w = window_of(view);
  if (!w || !w->file_drag_active || !is_file_drag(context)) return;
  if (w->pending_drag_leave) g_source_remove(w->pending_drag_leave);
  // The idle source holds a bare pointer to the window, so it has to be removed before the
  // AppWindow is freed.
  w->pending_drag_leave = g_idle_add(
      [](gpointer data) -> gboolean {
        auto* w = static_cast<AppWindow*>(data);
        // Returning G_SOURCE_REMOVE ends this source, so its id is forgotten first; otherwise a
        // later handler would try to remove a source that no longer exists.
        w->pending_drag_leave = 0;
        if (w->file_drag_active) {
          w->file_drag_active = false;
          g_drop_host->emit_to(w->label, "window:drag-leave", Json::object());
        }
        return G_SOURCE_REMOVE;
      },
      w);
  // Keeps the web view from acting on a leave whose drag it was never shown.
  g_signal_stop_emission_by_name(view, "drag-leave");
}

gboolean on_drag_drop(GtkWidget* view, GdkDragContext* context, int, int, guint time, gpointer) {
  if (!is_file_drag(context)) return FALSE;
  // The leave that GTK sent just before this drop is not a leave: the data arrives next.
  if (AppWindow* w = window_of(view); w && w->pending_drag_leave) {
    g_source_remove(w->pending_drag_leave);
    w->pending_drag_leave = 0;
  }
  // The answer comes through on_drag_data_received, which also finishes the drag.
  gtk_drag_get_data(view, context, uri_list_atom(), time);
  return TRUE;
}

void on_drag_data_received(GtkWidget* view, GdkDragContext* context, int x, int y, GtkSelectionData* data, guint,
                           guint time, gpointer) {
  if (!is_file_drag(context)) return;
  AppWindow* w = window_of(view);
  g_signal_stop_emission_by_name(view, "drag-data-received");
  if (!w) {
    // The drag has to be finished even without a window, or its source would keep waiting for an
    // outcome.
    gtk_drag_finish(context, FALSE, FALSE, time);
    return;
  }
  if (w->pending_drag_leave) {
    g_source_remove(w->pending_drag_leave);
    w->pending_drag_leave = 0;
  }
  // Cleared without a leave event: for the page, the drop itself ends the drag.
  w->file_drag_active = false;
  Json paths = Json::array();
  if (gchar** uris = gtk_selection_data_get_uris(data)) {
    for (gchar** uri = uris; *uri; ++uri) {
      // Decodes the URI, so %20 becomes a space. One that names no local file, such as an https
      // address, gives null and is skipped; the drop event still goes out, possibly with an empty
      // list.
      if (gchar* path = g_filename_from_uri(*uri, nullptr, nullptr)) {
        paths.push_back(std::string(path));
        g_free(path);
      }
    }
    g_strfreev(uris);
  }
  g_drop_host->emit_to(w->label, "window:drop", {{"paths", paths}, {"position", position(view, x, y)}});
  // Success, but without asking the source to delete: the drop is a copy and the files stay where
  // they are.
  gtk_drag_finish(context, TRUE, FALSE, time);
}

}  // namespace

// Has to be called for each window whose page should receive drops, once its view exists.
void connect_file_drops(Host& host, AppWindow& window) {
  g_drop_host = &host;
  GtkWidget* view = GTK_WIDGET(window.view);
  g_signal_connect(view, "drag-motion", G_CALLBACK(on_drag_motion), nullptr);
  g_signal_connect(view, "drag-leave", G_CALLBACK(on_drag_leave), nullptr);
  g_signal_connect(view, "drag-drop", G_CALLBACK(on_drag_drop), nullptr);
  g_signal_connect(view, "drag-data-received", G_CALLBACK(on_drag_data_received), nullptr);
}

}  // namespace korvenast::platform
