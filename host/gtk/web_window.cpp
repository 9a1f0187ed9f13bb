/*
 * Wraps one GTK top-level window and the web view inside it. The constructor applies the plan but
 * shows nothing; show() starts the load and maps the window. Size changes and close requests
 * arrive as GTK signals and are passed on through onResized and onCloseRequest, the first by way
 * of an idle callback. destroy() ends the GTK side while the object lives on: window_ becomes
 * null, and the setters then return false and the getters an empty optional.
 */
#include "gtk/web_window.h"

#include <algorithm>
#include <cmath>
#include <limits>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

namespace zorvan::host::gtk {
namespace {

// The page's own background: the window and the web view wear it from the
// first frame, so nothing grey or white shows before the page paints.
constexpr double kPageRed = 8 / 255.0, kPageGreen = 10 / 255.0, kPageBlue = 20 / 255.0;
// The same colour as the constants above (08, 0a and 14 in hex are 8, 10 and 20); change both
// together or window and view will differ.
constexpr char kWindowCss[] = "window { background-color: #080a14; }";

void wearPageBackground(GtkWidget* window, WebKitWebView* view) {
    GtkCssProvider* css = gtk_css_provider_new();
    if (gtk_css_provider_load_from_data(css, kWindowCss, -1, nullptr)) {
        gtk_style_context_add_provider(gtk_widget_get_style_context(window),
                                       GTK_STYLE_PROVIDER(css),
                                       GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    }
    g_object_unref(css);
    const GdkRGBA background{kPageRed, kPageGreen, kPageBlue, 1.0};
    webkit_web_view_set_background_color(view, &background);
}

// GTK wants sizes of at least one pixel, so 0.4, negative, infinite and NaN sides become 1, while
// 799.6 rounds to 800. The upper bound is there because casting a double beyond the int range is
// undefined.
int toGtkPixels(double side) {
    if (!std::isfinite(side) || side < 1) return 1;
    return static_cast<int>(std::min(std::round(side), double(std::numeric_limits<int>::max())));
}

}  // namespace

WebWindow::WebWindow(const WindowPlan& plan, WebKitWebView* view, std::string url)
    : window_(gtk_window_new(GTK_WINDOW_TOPLEVEL)), view_(view), url_(std::move(url)) {
    GtkWindow* window = GTK_WINDOW(window_);
    gtk_window_set_title(window, plan.title.c_str());
    GdkGeometry hints{};
    hints.min_width = toGtkPixels(plan.minInnerSize.width);
    hints.min_height = toGtkPixels(plan.minInnerSize.height);
    gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
    gtk_window_set_default_size(window, toGtkPixels(plan.innerSize.width),
                                toGtkPixels(plan.innerSize.height));
    if (plan.position) {
        auto clamp = [](double v) {
            // Negative positions are valid, for example on a monitor left of the main one, so both
            // ends are limited just to keep the cast within int.
            return static_cast<int>(std::clamp(std::round(v), -1e9, 1e9));
        };
        gtk_window_move(window, clamp(plan.position->x), clamp(plan.position->y));
    }
    if (plan.fullscreen) gtk_window_fullscreen(window);
    wearPageBackground(window_, view_);
    // The container takes over the view, which from here on is destroyed together with the window.
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    g_signal_connect(window_, "size-allocate", G_CALLBACK(&WebWindow::onSizeAllocate), this);
    g_signal_connect(window_, "delete-event", G_CALLBACK(&WebWindow::onDelete), this);
}

WebWindow::~WebWindow() {
    destroy();
}

void WebWindow::show() {
    // the load starts first: the web process launches while the window maps
    webkit_web_view_load_uri(view_, url_.c_str());
    gtk_widget_show_all(window_);
}

// May be called more than once: the destructor calls it again after an explicit destroy().
void WebWindow::destroy() {
    if (window_ == nullptr) return;
    // A pending idle callback holds a raw pointer to this object and would run after its end if it
    // were left queued.
    if (resizeIdle_ != 0) g_source_remove(resizeIdle_);
    resizeIdle_ = 0;
    // Handlers go first, because destroying the widget can emit signals that would call back into
    // an object being torn down.
    g_signal_handlers_disconnect_by_data(window_, this);
    gtk_widget_destroy(window_);
    window_ = nullptr;
    // The view was a child of the window and went with it, so its pointer must not be used again.
    view_ = nullptr;
}

// True means the request was sent. The window manager applies it later, so isFullscreen() may
// still give the old state right afterwards.
bool WebWindow::setFullscreen(bool on) {
    if (window_ == nullptr) return false;
    on ? gtk_window_fullscreen(gtkWindow()) : gtk_window_unfullscreen(gtkWindow());
    return true;
}

bool WebWindow::unmaximize() {
    if (window_ == nullptr) return false;
    gtk_window_unmaximize(gtkWindow());
    return true;
}

bool WebWindow::unminimize() {
    if (window_ == nullptr) return false;
    gtk_window_deiconify(gtkWindow());
    return true;
}

bool WebWindow::focus() {
    if (window_ == nullptr) return false;
    if (!activationToken.empty()) {
        gtk_window_set_startup_id(gtkWindow(), activationToken.c_str());
        // A token stands for one user action, so it is used up here and a later focus() starts
        // without it.
        activationToken.clear();
    }
    // Stays at this value on other display systems such as Wayland, or while the window has no
    // GdkWindow yet.
    guint32 timestamp = GDK_CURRENT_TIME;
#ifdef GDK_WINDOWING_X11
    // a current server time keeps the window manager from taking this for
    // an old request and refusing the focus
    GdkWindow* gdkWindow = gtk_widget_get_window(window_);
    if (gdkWindow != nullptr && GDK_IS_X11_WINDOW(gdkWindow)) {
        timestamp = gdk_x11_get_server_time(gdkWindow);
    }
#endif
    gtk_window_present_with_time(gtkWindow(), timestamp);
    return true;
}

bool WebWindow::setInnerSize(Size size, Pixels unit) {
    if (window_ == nullptr) return false;
    double scale = 1;
    // GTK sizes are in logical pixels: a physical 1600x900 at scale 2 becomes 800x450, while a
    // logical size passes through unchanged.
    if (unit == Pixels::Physical) scale = scaleFactor().value_or(1);
    gtk_window_resize(gtkWindow(), toGtkPixels(size.width / scale),
                      toGtkPixels(size.height / scale));
    return true;
}

std::optional<GdkWindowState> WebWindow::state() const {
    if (window_ == nullptr) return std::nullopt;
    GdkWindow* gdkWindow = gtk_widget_get_window(window_);
    // The GdkWindow exists from realization on, so a window that was not shown yet has no known
    // state, which is different from "not fullscreen".
    if (gdkWindow == nullptr) return std::nullopt;
    return gdk_window_get_state(gdkWindow);
}

std::optional<bool> WebWindow::isFullscreen() const {
    std::optional<GdkWindowState> now = state();
    if (!now) return std::nullopt;
    return (*now & GDK_WINDOW_STATE_FULLSCREEN) != 0;
}

std::optional<bool> WebWindow::isMaximized() const {
    std::optional<GdkWindowState> now = state();
    if (!now) return std::nullopt;
    return (*now & GDK_WINDOW_STATE_MAXIMIZED) != 0;
}

std::optional<Size> WebWindow::innerSize() const {
    if (window_ == nullptr || !gtk_widget_get_realized(window_)) return std::nullopt;
    // Gives physical pixels, the counterpart of setInnerSize() with Pixels::Physical: an
    // allocation of 800x600 at scale 2 is reported as 1600x1200.
    const double scale = gtk_widget_get_scale_factor(window_);
    return Size{gtk_widget_get_allocated_width(window_) * scale,
                gtk_widget_get_allocated_height(window_) * scale};
}

std::optional<double> WebWindow::scaleFactor() const {
    if (window_ == nullptr) return std::nullopt;
    return static_cast<double>(gtk_widget_get_scale_factor(window_));
}

void WebWindow::onSizeAllocate(GtkWidget* /*widget*/, GdkRectangle* allocation, gpointer self) {
    auto* window = static_cast<WebWindow*>(self);
    // GTK also allocates when nothing changed in size; without this test such passes would queue
    // needless callbacks.
    if (allocation->width == window->lastWidth_ && allocation->height == window->lastHeight_)
        return;
    window->lastWidth_ = allocation->width;
    window->lastHeight_ = allocation->height;
    // the rule may resize the window: let the allocation finish first
    if (window->resizeIdle_ == 0) window->resizeIdle_ = g_idle_add(&WebWindow::runResized, window);
}

gboolean WebWindow::runResized(gpointer self) {
    auto* window = static_cast<WebWindow*>(self);
    // Cleared before the handler runs: a resize made in it can then queue a new callback, and a
    // destroy() made in it will not try to remove the source that is running.
    window->resizeIdle_ = 0;
    if (window->onResized) window->onResized(*window);
    return G_SOURCE_REMOVE;
}

gboolean WebWindow::onDelete(GtkWidget* /*widget*/, GdkEvent* /*event*/, gpointer self) {
    auto* window = static_cast<WebWindow*>(self);
    // With no handler set the request has no effect and the window stays open.
    if (window->onCloseRequest) window->onCloseRequest();
    return TRUE;  // the shell closes windows itself, after the web view is done
}

}  // namespace zorvan::host::gtk
