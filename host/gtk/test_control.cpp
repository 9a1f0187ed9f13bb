/*
 * Reports timing to stdout and runs scripts sent over stdin, all on the GTK main loop. watch()
 * hooks a window's paint, map and load signals and plants a probe script in its page; the handlers
 * print a line with the milliseconds since construction. In the other direction onInput() gathers
 * bytes into lines, runLine() starts an asynchronous script call, and onEvaluated() prints its
 * outcome under the caller's id. Results can therefore arrive in another order than the requests.
 */
#include "gtk/test_control.h"

#include <glib-unix.h>
#include <unistd.h>

#include <iostream>

#include "gtk/web_window.h"

namespace zorvan::host::gtk {
namespace {

// Tells the test control when the page renders its first frame (the first
// animation frame comes with the first rendering update) and when its
// document is parsed.
constexpr char kFrameProbe[] =
    "(() => { const h = window.webkit && window.webkit.messageHandlers &&"
    " window.webkit.messageHandlers.zorvanTestFrame; if (!h) return;"
    " requestAnimationFrame(() => h.postMessage('page-first-frame'));"
    " document.addEventListener('DOMContentLoaded', () => h.postMessage('page-parsed'));"
    " })();";

// Carries the request's id across the asynchronous call. runLine() allocates it and onEvaluated()
// frees it.
struct Evaluation {
    const TestControl* control;
    std::string id;
};

void onEvaluated(GObject* view, GAsyncResult* result, gpointer data) {
    // Takes ownership first, so both the error return and the normal end free the record.
    std::unique_ptr<Evaluation> evaluation(static_cast<Evaluation*>(data));
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view),
                                                                            result, &error);
    if (value == nullptr) {
        evaluation->control->say("error " + evaluation->id + " " +
                                 (error ? error->message : "no result"));
        if (error) g_error_free(error);
        return;
    }
    char* text = jsc_value_to_string(value);
    // The wrapper script already returns JSON text, so converting the value to a string prints
    // that JSON unchanged.
    evaluation->control->say("result " + evaluation->id + " " + (text ? text : "null"));
    g_free(text);
    g_object_unref(value);
}

}  // namespace

TestControl::TestControl(std::function<WebWindow*()> mainWindow)
    : mainWindow_(std::move(mainWindow)) {
    // G_IO_HUP is watched as well, so a closed pipe wakes onInput() and the watch can be dropped.
    inputWatch_ = g_unix_fd_add(STDIN_FILENO, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP),
                                reinterpret_cast<GUnixFDSourceFunc>(&TestControl::onInput), this);
}

TestControl::~TestControl() {
    if (inputWatch_ != 0) g_source_remove(inputWatch_);
}

long long TestControl::elapsedMs() const {
    // The steady clock does not jump when the system time is set, so the times stay comparable
    // within a run.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 started_)
        .count();
}

void TestControl::say(const std::string& line) const {
    // std::endl flushes after the line; through a pipe the output would otherwise sit in a buffer
    // and reach the reader late.
    std::cout << "[test] " << line << std::endl;
}

// Call this before WebWindow::show(): the probe is injected at document start, so a page already
// loaded would not get it, and early map, paint and load events would go unreported.
void TestControl::watch(WebWindow& window) {
    GtkWidget* toplevel = GTK_WIDGET(window.gtkWindow());
    // Connected after the default handler, so the time is taken once the widgets have drawn.
    // Returning FALSE lets the drawing go on as usual.
    g_signal_connect_after(
        toplevel, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer self) {
            auto* control = static_cast<TestControl*>(self);
            // The draw signal comes with every redraw; the flag keeps the report to the first one.
            if (!control->windowPainted_) {
                control->windowPainted_ = true;
                control->say("window-paint " + std::to_string(control->elapsedMs()));
            }
            return FALSE;
        }),
        this);
    g_signal_connect_after(
        window.view(), "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer self) {
            auto* control = static_cast<TestControl*>(self);
            // The view also draws its plain background before there is a page, so draws count only
            // after the load has finished.
            if (control->pageLoaded_ && !control->pagePainted_) {
                control->pagePainted_ = true;
                control->say("page-paint " + std::to_string(control->elapsedMs()));
            }
            return FALSE;
        }),
        this);
    g_signal_connect(toplevel, "map-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer self) {
                         auto* control = static_cast<TestControl*>(self);
                         control->say("window-map " + std::to_string(control->elapsedMs()));
                         return FALSE;
                     }),
                     this);
    // the page reports its first rendered frame and its parsed document
    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(window.view());
    WebKitUserScript* probe =
        webkit_user_script_new(kFrameProbe, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, probe);
    webkit_user_script_unref(probe);
    // The signal is connected before the handler name is registered, so no message can arrive
    // without a receiver.
    g_signal_connect(
        content, "script-message-received::zorvanTestFrame",
        G_CALLBACK(+[](WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) {
            auto* control = static_cast<TestControl*>(self);
            JSCValue* message = webkit_javascript_result_get_js_value(result);
            char* text = jsc_value_to_string(message);
            control->say(std::string(text ? text : "page-event") + " " +
                         std::to_string(control->elapsedMs()));
            g_free(text);
        }),
        this);
    webkit_user_content_manager_register_script_message_handler(content, "zorvanTestFrame");
    g_signal_connect(
        window.view(), "load-changed",
        G_CALLBACK(+[](WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
            auto* control = static_cast<TestControl*>(self);
            if (event == WEBKIT_LOAD_STARTED || event == WEBKIT_LOAD_COMMITTED) {
                control->say(std::string(event == WEBKIT_LOAD_STARTED ? "load-started "
                                                                      : "load-committed ") +
                             std::to_string(control->elapsedMs()));
                return;
            }
            if (event != WEBKIT_LOAD_FINISHED) return;
            // Opens the page-paint report in the view's draw handler above, so it has to be set
            // before the redraw is queued.
            control->pageLoaded_ = true;
            const char* uri = webkit_web_view_get_uri(view);
            control->say("page-loaded " + std::to_string(control->elapsedMs()) + " " +
                         (uri ? uri : ""));
            // a finished load always paints again
            gtk_widget_queue_draw(GTK_WIDGET(view));
        }),
        this);
}

// A read can end anywhere, so incomplete input stays in pending_. After "eval 7 return 1;\nev" one
// line runs and "ev" waits for the next read.
int TestControl::onInput(int fd, unsigned /*condition*/, void* self) {
    auto* control = static_cast<TestControl*>(self);
    char buffer[4096];
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) {
        // Returning G_SOURCE_REMOVE drops the source, so the id is cleared to keep the destructor
        // from removing it a second time.
        control->inputWatch_ = 0;
        return G_SOURCE_REMOVE;  // stdin closed: no more requests
    }
    control->pending_.append(buffer, static_cast<std::size_t>(got));
    std::size_t end;
    while ((end = control->pending_.find('\n')) != std::string::npos) {
        std::string line = control->pending_.substr(0, end);
        control->pending_.erase(0, end + 1);
        control->runLine(line);
    }
    return G_SOURCE_CONTINUE;
}

// For "eval 7 return 1+1" the id is "7" and the body "return 1+1", which prints "result 7 2". A
// line with another verb, or with no space after the id, is dropped without an answer.
void TestControl::runLine(const std::string& line) {
    const std::string verb = "eval ";
    if (line.rfind(verb, 0) != 0) return;
    const std::size_t space = line.find(' ', verb.size());
    if (space == std::string::npos) return;
    std::string id = line.substr(verb.size(), space - verb.size());
    std::string body = line.substr(space + 1);
    // The window is looked up for each request, since it may not exist yet or may be gone by now.
    WebWindow* window = mainWindow_();
    if (window == nullptr || window->view() == nullptr) {
        say("error " + id + " no main window");
        return;
    }
    // The line breaks around the body keep a trailing // comment from swallowing the closing
    // brackets. An undefined result becomes null because JSON.stringify(undefined) yields no text.
    const std::string wrapped =
        "const value = await (async () => {\n" + body +
        "\n})();\nreturn JSON.stringify(value === undefined ? null : value);";
    webkit_web_view_call_async_javascript_function(window->view(), wrapped.c_str(), -1, nullptr,
                                                   nullptr, nullptr, nullptr, &onEvaluated,
                                                   new Evaluation{this, id});
}

}  // namespace zorvan::host::gtk
