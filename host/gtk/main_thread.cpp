/*
 * Each piece of work is moved to the heap and handed to GLib together with dispose(), which
 * deletes it after its single run or when its source is dropped unrun.
 */
#include "gtk/main_thread.h"

#include <glib.h>

namespace zorvan::host::gtk {
namespace {

gboolean runOnce(gpointer data) {
    (*static_cast<std::function<void()>*>(data))();
    return G_SOURCE_REMOVE;
}

void dispose(gpointer data) {
    delete static_cast<std::function<void()>*>(data);
}

}  // namespace

void onMainThread(std::function<void()> work) {
    // The null context stands for GLib's default main context, the one the GTK loop runs.
    g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, &runOnce,
                               new std::function<void()>(std::move(work)), &dispose);
}

void later(std::function<void()> work) {
    // Default priority replaces the lower one usual for idle sources, so the work does not wait
    // behind redraws.
    g_idle_add_full(G_PRIORITY_DEFAULT, &runOnce, new std::function<void()>(std::move(work)),
                    &dispose);
}

}  // namespace zorvan::host::gtk
