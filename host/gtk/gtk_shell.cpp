/*
 * Runs the host on GTK and WebKit. Windows share one web context that serves the embedded files,
 * and each gets the page script and a command channel. Page messages enter through
 * onCommandMessage and go to the command handler, whose replies are passed to the UI thread;
 * events travel the other way through emit and deliverEvent. run() holds the main loop and, when
 * it ends, closes everything before a requested relaunch. serveAssets must come before
 * createWindow, because the script's allow list is built from the trusted origins at that moment.
 */
#include "gtk/gtk_shell.h"

#include <glib-unix.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>

#include "app/app_context.h"
#include "app/page_script.h"
#include "gtk/asset_scheme.h"
#include "gtk/main_thread.h"
#include "updater/package_unpack.h"
#include "updater/program_swap.h"

namespace zorvan::host::gtk {
namespace {

// Whether the machine has a GPU the web view can render with. Without one,
// WebKit's compositing runs through software GL, which costs several times
// more than painting the page directly: the board's idle spin alone would
// keep a core busy.
bool hasGpuRenderNode() {
    std::error_code ec;
    // A missing folder sets ec and gives an empty range, so the answer is false. An entry such as
    // renderD128 counts, while card0 does not.
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
        if (entry.path().filename().string().rfind("renderD", 0) == 0) return true;
    }
    return false;
}

// A command's reply, answered at most once and released on the UI thread.
struct PendingReply {
    WebKitScriptMessageReply* reply;
    JSCContext* context;
    // Set by the first answer or failure; read and written only in work passed to onMainThread, so
    // it needs no lock.
    bool done = false;

    // Both objects are referenced because a reply may be given after the signal handler has
    // returned.
    PendingReply(WebKitScriptMessageReply* r, JSCContext* c)
        : reply(webkit_script_message_reply_ref(r)), context(JSC_CONTEXT(g_object_ref(c))) {}
    ~PendingReply() {
        webkit_script_message_reply_unref(reply);
        g_object_unref(context);
    }
};

std::shared_ptr<PendingReply> holdReply(WebKitScriptMessageReply* reply, JSCContext* context) {
    // The last copy may be dropped on any thread, so the deleter passes the delete on instead of
    // doing it there.
    return std::shared_ptr<PendingReply>(new PendingReply(reply, context), [](PendingReply* held) {
        onMainThread([held] { delete held; });
    });
}

// WebKit's pattern for every page of an origin (its patterns carry no port;
// the page script itself checks the exact origin).
std::string userScriptPattern(const std::string& origin) {
    const std::size_t authority = origin.find("://") + 3;
    const std::size_t port = origin.find(':', authority);
    return origin.substr(0, port) + "/*";
}

std::string scriptForEvent(const std::string& event, const nlohmann::ordered_json& payload) {
    // The typeof test makes the script do nothing on a page that has not defined the function.
    return "if (typeof window.__zorvanHostEvent === 'function') window.__zorvanHostEvent(" +
           jsonStringLiteral(event) + ", " +
           payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + ");";
}

std::uint64_t fnv1a(const std::string& text) {
    std::uint64_t hash = 1469598103934665603ull;
    // Unsigned arithmetic wraps at 64 bits. Reading bytes as unsigned char keeps values above 127
    // from being sign-extended into the upper bits.
    for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

}  // namespace

std::unique_ptr<GtkShell> GtkShell::create(int argc, char** argv, std::string identifier,
                                           ShellOptions options, std::string& error) {
    // Copied before GTK starts, because gtk_init_check removes the options it recognises from argv
    // and a relaunch should pass them all on.
    std::vector<std::string> arguments(argv, argv + argc);
    g_set_prgname("zorvan");
    if (!gtk_init_check(&argc, &argv)) {
        error = "cannot open a display";
        return nullptr;
    }
    return std::unique_ptr<GtkShell>(
        new GtkShell(std::move(arguments), std::move(identifier), options));
}

GtkShell::GtkShell(std::vector<std::string> argv, std::string identifier, ShellOptions options)
    : argv_(std::move(argv)), identifier_(std::move(identifier)), options_(options) {
    std::error_code ec;
    // Read once at start, since Linux marks this link's target as deleted when the running file is
    // replaced. On failure program_ stays empty, which relaunch() and installUpdate() test for.
    program_ = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (options_.testControl) {
        testControl_ = std::make_unique<TestControl>([this] { return window("main"); });
    }
    // a polite request to stop ends the program the orderly way
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        // GLib calls this from the main loop, not inside the signal handler, so ordinary code may
        // run in it.
        signalWatches_.push_back(g_unix_signal_add(
            signal,
            +[](gpointer self) -> gboolean {
                static_cast<GtkShell*>(self)->exit(0);
                // Keeps the source installed, so its id is still valid when the destructor removes
                // it.
                return G_SOURCE_CONTINUE;
            },
            this));
    }
}

GtkShell::~GtkShell() {
    // After run() this finds nothing left to close; it matters for a shell that never ran, such as
    // one that handed over.
    closeEverything();
    for (unsigned watch : signalWatches_) g_source_remove(watch);
}

std::filesystem::path GtkShell::appDataFolder() const {
    return g_get_user_data_dir();
}

std::filesystem::path GtkShell::hostFolder() const {
    return appDataFolder() / identifier_;
}

KeyValueStore& GtkShell::keyValueStore() {
    if (!store_) store_ = std::make_unique<KeyValueStore>(hostFolder() / "store.json");
    return *store_;
}

InstanceClaim GtkShell::claimSingleInstance(std::function<void()> onSecondStart) {
    // one instance per user and host folder
    const std::string name = identifier_ + ".instance." + std::to_string(getuid()) + "." +
                             std::to_string(fnv1a(hostFolder().string()));
    bool handedOver = false;
    instance_ = SingleInstance::claim(
        name,
        [this, onSecondStart](const std::string& token) {
            // Stored before the handler runs, so the token is there when the handler brings the
            // window forward.
            if (WebWindow* main = window("main")) main->activationToken = token;
            if (testControl_) testControl_->say("second-start");
            onSecondStart();
        },
        handedOver);
    // Only the flag decides: whatever claim() returned, the program carries on as Primary unless
    // it was set.
    return handedOver ? InstanceClaim::HandedOver : InstanceClaim::Primary;
}

bool GtkShell::runOnThreadWithStack(std::size_t stackBytes, const std::function<void()>& work) {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return false;
    pthread_t thread;
    // The && chain means no thread is created when the stack size is refused; false then tells the
    // caller that work did not run.
    const bool made = pthread_attr_setstacksize(&attributes, stackBytes) == 0 &&
                      pthread_create(
                          &thread, &attributes,
                          +[](void* job) -> void* {
                              (*static_cast<const std::function<void()>*>(job))();
                              return nullptr;
                          },
                          const_cast<std::function<void()>*>(&work)) == 0;
    pthread_attr_destroy(&attributes);
    if (!made) return false;
    // The thread uses work through a pointer to the caller's object, so this function must not
    // return before it ends.
    pthread_join(thread, nullptr);
    return true;
}

void GtkShell::serveAssets(std::shared_ptr<const AssetTable> assets, OriginPolicy trusted) {
    assets_ = std::move(assets);
    trusted_ = std::move(trusted);
}

void GtkShell::onCommand(std::function<void(const PageMessage&, CommandReply)> handler) {
    commandHandler_ = std::move(handler);
}

WebKitWebContext* GtkShell::webContextFor(const std::filesystem::path& dataFolder) {
    // Only the first call's folder counts; later windows share its context and storage.
    if (webContext_ != nullptr) return webContext_;
    const std::string data = dataFolder.string();
    const std::string cache = (dataFolder / "cache").string();
    WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
        "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
    webContext_ = webkit_web_context_new_with_website_data_manager(manager);
    g_object_unref(manager);

    webkit_web_context_register_uri_scheme(
        webContext_, kAssetScheme,
        +[](WebKitURISchemeRequest* request, gpointer self) {
            // assets_ is read at each request, and the copied shared_ptr keeps the table alive
            // while the worker uses it.
            serveAssetRequest(request, static_cast<GtkShell*>(self)->assets_);
        },
        this, nullptr);
    // a secure context, so workers and wasm behave as on https
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(webContext_);
    webkit_security_manager_register_uri_scheme_as_secure(security, kAssetScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kAssetScheme);
    return webContext_;
}

WebKitUserContentManager* GtkShell::pageContent(const WindowPlan& plan) {
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    std::vector<std::string> patterns;
    for (const std::string& origin : trusted_.trustedOrigins()) {
        patterns.push_back(userScriptPattern(origin));
    }
    std::vector<const char*> allowList;
    // The list holds pointers into patterns, so it is filled only after patterns has stopped
    // growing; a reallocation would leave them dangling.
    for (const std::string& pattern : patterns) allowList.push_back(pattern.c_str());
    allowList.push_back(nullptr);
    WebKitUserScript* script = webkit_user_script_new(
        plan.pageScript.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allowList.data(), nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);

    // Each binding has its own allocation, so the address given to the signal stays valid when
    // channels_ grows.
    channels_.push_back(std::make_unique<std::pair<GtkShell*, std::string>>(this, plan.label));
    const std::string signal =
        std::string("script-message-with-reply-received::") + kCommandChannel;
    // Connected before the channel is registered, so no message can arrive while nothing listens.
    g_signal_connect(content, signal.c_str(), G_CALLBACK(&GtkShell::onCommandMessage),
                     channels_.back().get());
    webkit_user_content_manager_register_script_message_handler_with_reply(content, kCommandChannel,
                                                                           nullptr);
    return content;
}

Window* GtkShell::createWindow(const WindowPlan& plan, std::string& error) {
    // Checked before anything is built, because storing under a used label would destroy the
    // existing window.
    if (windows_.count(plan.label) != 0) {
        error = "a window labelled \"" + plan.label + "\" already exists";
        return nullptr;
    }
    WebKitWebContext* context = webContextFor(plan.webDataFolder);
    WebKitUserContentManager* content = pageContent(plan);
    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    if (!hasGpuRenderNode()) {
        webkit_settings_set_hardware_acceleration_policy(settings,
                                                         WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }
    if (options_.testControl)
        webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                              "user-content-manager", content, "settings", settings,
                                              nullptr));
    // The view holds its own references to the settings and the content manager.
    g_object_unref(settings);
    g_object_unref(content);
    if (view == nullptr) {
        error = "the web view could not be created";
        return nullptr;
    }

    const std::string url = std::string(kAssetOrigin) + "/" + plan.page;
    auto window = std::make_unique<WebWindow>(plan, view, url);
    WebWindow* closing = window.get();
    // The raw pointer is held by a callback that belongs to the same window.
    window->onCloseRequest = [this, closing] { askPageBeforeClosing(*closing); };
    if (testControl_) testControl_->watch(*window);
    window->show();
    WebWindow* made = window.get();
    // The map owns the window from here on, and message handling and findWindow look it up by this
    // label.
    windows_[plan.label] = std::move(window);
    return made;
}

WebWindow* GtkShell::window(const std::string& label) {
    auto found = windows_.find(label);
    return found == windows_.end() ? nullptr : found->second.get();
}

Window* GtkShell::findWindow(const std::string& label) {
    return window(label);
}

void GtkShell::onResized(const std::string& label, std::function<void(Window&)> handler) {
    // An unknown label is ignored, so the window must be created before its handler is set.
    if (WebWindow* target = window(label)) {
        target->onResized = [handler](WebWindow& resized) { handler(resized); };
    }
}

gboolean GtkShell::onCommandMessage(WebKitUserContentManager*, JSCValue* message,
                                    WebKitScriptMessageReply* reply, gpointer binding) {
    auto* channel = static_cast<std::pair<GtkShell*, std::string>*>(binding);
    GtkShell* shell = channel->first;
    WebWindow* sender = shell->window(channel->second);
    PageMessage page;
    if (sender != nullptr && sender->view() != nullptr) {
        const char* uri = webkit_web_view_get_uri(sender->view());
        // Taken from the web view and not from the message, so the page's own text cannot change
        // it. It stays empty when the window or its address is missing.
        page.pageUrl = uri ? uri : "";
    }
    // A message of another type leaves the text empty and still reaches the handler.
    if (jsc_value_is_string(message)) {
        char* text = jsc_value_to_string(message);
        page.text = text ? text : "";
        g_free(text);
    }

    std::shared_ptr<PendingReply> held = holdReply(reply, jsc_value_get_context(message));
    CommandReply answer;
    answer.answer = [held](const nlohmann::ordered_json& value) {
        // Turned into text before the hand-over, so the value need not outlive this call. The page
        // receives a JSON string.
        std::string text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        onMainThread([held, text] {
            // exchange returns the old flag: the first call sees false and replies, and a second
            // answer or a late failure sees true and stops.
            if (std::exchange(held->done, true)) return;
            JSCValue* result = jsc_value_new_string(held->context, text.c_str());
            webkit_script_message_reply_return_value(held->reply, result);
            g_object_unref(result);
        });
    };
    answer.fail = [held](const std::string& error) {
        onMainThread([held, error] {
            if (std::exchange(held->done, true)) return;
            webkit_script_message_reply_return_error_message(held->reply, error.c_str());
        });
    };
    if (shell->commandHandler_) {
        shell->commandHandler_(page, answer);
    } else {
        answer.fail("command refused");
    }
    // TRUE tells WebKit that the message is handled, even if the reply comes later.
    return TRUE;
}

void GtkShell::emit(const std::string& event, const nlohmann::ordered_json& payload) {
    // Built on the caller's thread, so the payload reference is not kept.
    std::string script = scriptForEvent(event, payload);
    onMainThread([this, script] { deliverEvent(script); });
}

void GtkShell::deliverEvent(const std::string& script) {
    for (auto& [label, window] : windows_) {
        WebKitWebView* view = window->view();
        const char* uri = view ? webkit_web_view_get_uri(view) : nullptr;
        // events carry the updater's state: the program's own pages only
        if (uri == nullptr || !trusted_.trustsUrl(uri)) continue;
        // The length -1 means zero-terminated text, and without a callback the result is dropped.
        webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr,
                                            nullptr, nullptr);
    }
}

// The close button asks the game first: during a live game the page shows
// its own question and quits itself on "QUIT". Any other page, a page that
// declines, fails or has not answered an earlier request closes at once.
void GtkShell::askPageBeforeClosing(WebWindow& window) {
    // "=== true" makes the result a boolean whatever the page's function returns.
    static constexpr char kAsk[] =
        "typeof window.__zorvanOnCloseRequest === 'function' && "
        "window.__zorvanOnCloseRequest() === true";
    WebKitWebView* view = window.view();
    const char* uri = view ? webkit_web_view_get_uri(view) : nullptr;
    if (closeAsked_ || uri == nullptr || !trusted_.trustsUrl(uri)) {
        exit(0);
        return;
    }
    closeAsked_ = true;
    webkit_web_view_evaluate_javascript(view, kAsk, -1, nullptr, nullptr, nullptr,
                                        &GtkShell::onCloseAnswer, this);
}

void GtkShell::onCloseAnswer(GObject* view, GAsyncResult* result, gpointer self) {
    auto* shell = static_cast<GtkShell*>(self);
    // Cleared for every outcome, so the next click on the close button asks again.
    shell->closeAsked_ = false;
    GError* error = nullptr;
    JSCValue* value =
        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
    // A script that threw gives no value and counts as "no". Only a true boolean keeps the program
    // open, and the page then has to quit by itself.
    const bool pageAsks =
        value != nullptr && jsc_value_is_boolean(value) && jsc_value_to_boolean(value);
    if (value != nullptr) g_object_unref(value);
    if (error != nullptr) g_error_free(error);
    if (!pageAsks) shell->exit(0);
}

std::optional<int> GtkShell::run(Setup setup, std::string& error) {
    bool failed = false;
    // The lambda refers to setup, error and failed, which stay alive because run() returns only
    // after the loop has ended.
    later([&] {
        if (!setup(error)) {
            failed = true;
            gtk_main_quit();
        }
    });
    running_ = true;
    gtk_main();
    // Cleared first, because closeEverything() still dispatches events, and an exit() from one of
    // them must not call gtk_main_quit() without a loop.
    running_ = false;
    closeEverything();
    // A failed setup outranks a restart request and any exit code.
    if (failed) return std::nullopt;
    if (restartRequested_) relaunch();
    return exitCode_.value_or(0);
}

void GtkShell::exit(int code) {
    onMainThread([this, code] {
        // The first code wins: after exit(3), a later exit(0) changes nothing.
        if (exitCode_) return;
        exitCode_ = code;
        if (running_) gtk_main_quit();
    });
}

void GtkShell::restart() {
    onMainThread([this] {
        // Set before exit(), so run() finds the flag once the loop has ended.
        restartRequested_ = true;
        exit(0);
    });
}

void GtkShell::closeEverything() {
    // An empty window map keeps the second call, from the destructor, from reporting the exit
    // again.
    if (testControl_ && !windows_.empty()) {
        testControl_->say("exiting " + std::to_string(exitCode_.value_or(0)));
    }
    // closing the views lets WebKit write the pages' storage out before the
    // web processes go
    for (auto& [label, window] : windows_) window->destroy();
    windows_.clear();
    if (webContext_ != nullptr) {
        g_object_unref(webContext_);
        webContext_ = nullptr;
    }
    // Lets queued work finish without blocking; the limit of 1000 turns stops a source that is
    // always ready from holding up the exit.
    for (int turn = 0; turn < 1000 && g_main_context_pending(nullptr); ++turn) {
        g_main_context_iteration(nullptr, FALSE);
    }
    instance_.reset();  // a restarted program must be able to claim the instance
}

void GtkShell::relaunch() const {
    if (program_.empty()) {
        std::cerr << "[host] restart failed: the program's own file is unknown\n";
        return;
    }
    std::vector<char*> arguments;
    std::string self = program_.string();
    // The program's resolved path replaces argv[0], because g_spawn_async does not search PATH
    // unless a flag asks for it.
    arguments.push_back(self.data());
    for (std::size_t i = 1; i < argv_.size(); ++i)
        arguments.push_back(const_cast<char*>(argv_[i].c_str()));
    arguments.push_back(nullptr);
    GError* error = nullptr;
    // the new process keeps this one's standard streams
    if (!g_spawn_async(nullptr, arguments.data(), nullptr, G_SPAWN_CHILD_INHERITS_STDIN, nullptr,
                       nullptr, nullptr, &error)) {
        // A failed start is only reported; this process still ends with its exit code.
        std::cerr << "[host] restart failed: " << (error ? error->message : "unknown") << "\n";
        if (error) g_error_free(error);
    }
}

bool GtkShell::installUpdate(const std::vector<std::uint8_t>& package, std::string& error) {
    if (program_.empty()) {
        error = "the program's own file is unknown";
        return false;
    }
    std::optional<std::vector<std::uint8_t>> program = updater::programFromPackage(package, error);
    // A package that does not unpack stops here, before the program's file is touched. After a
    // swap this process goes on running its old code until it is restarted.
    return program && updater::swapInProgram(program_, *program, error);
}

}  // namespace zorvan::host::gtk
