// A GTK window holding one web view.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "app/window_plan.h"
#include "shell.h"

namespace zorvan::host::gtk {

class WebWindow final : public Window {
  public:
    // The web view loads url once the window is shown.
    WebWindow(const WindowPlan& plan, WebKitWebView* view, std::string url);
    ~WebWindow() override;

    bool setFullscreen(bool on) override;
    bool unmaximize() override;
    bool unminimize() override;
    bool focus() override;
    bool setInnerSize(Size size, Pixels unit) override;

    std::optional<bool> isFullscreen() const override;
    std::optional<bool> isMaximized() const override;
    std::optional<Size> innerSize() const override;
    std::optional<double> scaleFactor() const override;

    WebKitWebView* view() const { return view_; }
    GtkWindow* gtkWindow() const { return GTK_WINDOW(window_); }
    void show();
    // Closes the window and its web view for good.
    void destroy();

    std::function<void(WebWindow&)> onResized;
    std::function<void()> onCloseRequest;
    // Set by a second start: the token lets the window take the focus.
    std::string activationToken;

  private:
    static void onSizeAllocate(GtkWidget* widget, GdkRectangle* allocation, gpointer self);
    static gboolean runResized(gpointer self);
    static gboolean onDelete(GtkWidget* widget, GdkEvent* event, gpointer self);
    std::optional<GdkWindowState> state() const;

    GtkWidget* window_;
    WebKitWebView* view_;
    std::string url_;
    int lastWidth_ = -1;
    int lastHeight_ = -1;
    guint resizeIdle_ = 0;
};

}  // namespace zorvan::host::gtk
