/*
 * Receives JSON messages from pages and carries out the command each one names. handle is the
 * gate: the sender's origin, the message's shape and its key must all be right before run sees
 * anything. run then picks the command by name and answers through the reply, directly or by
 * handing it to the update actions. The exception is quit_app, which exits without answering.
 */
#include "app/host_commands.h"

#include <iostream>

#include "app/display_control.h"
#include "app/window_rules.h"

namespace zorvan::host {
namespace {

using nlohmann::json;

// The mode argument of the two mode commands; nullopt when it is not text.
std::optional<std::string> modeArgument(const json& args) {
    if (!args.is_object()) return std::nullopt;
    auto mode = args.find("mode");
    if (mode == args.end() || !mode->is_string()) return std::nullopt;
    return mode->get<std::string>();
}

std::string missingModeError(const std::string& command) {
    return "invalid args `mode` for command `" + command + "`: expected a text `mode`";
}

}  // namespace

// The shell and the updater state are held by reference and must outlive this object; the folder,
// policy and key are its own.
HostCommands::HostCommands(Shell& shell, HostFolder folder, UpdaterState& updater,
                           OriginPolicy pages, std::string commandKey)
    : shell_(shell),
      folder_(std::move(folder)),
      updater_(updater),
      pages_(std::move(pages)),
      commandKey_(std::move(commandKey)) {}

void HostCommands::handle(const PageMessage& message, CommandReply reply) {
    // With exceptions off, broken JSON gives a discarded value that is not an object, so it fails
    // the shape test like any other malformed message.
    json envelope = json::parse(message.text, nullptr, /*allow_exceptions=*/false);
    const bool wellFormed = envelope.is_object() && envelope.contains("command") &&
                            envelope["command"].is_string() && envelope.contains("key") &&
                            envelope["key"].is_string();
    // The shape test has to come before the key is read: get_ref throws on a value that is not a
    // string, and the short circuit prevents that.
    if (!pages_.trustsUrl(message.pageUrl) || !wellFormed ||
        envelope["key"].get_ref<const std::string&>() != commandKey_) {
        // the page's address only: a refused message may carry anything
        std::cerr << "[host] refused a command from "
                  << originOf(message.pageUrl).value_or("a page without origin") << "\n";
        reply.fail("command refused");
        return;
    }
    // Commands without arguments may leave "args" out. Its type is not checked here, so
    // modeArgument tests for an object itself.
    json args = envelope.contains("args") ? envelope["args"] : json::object();
    run(envelope["command"].get<std::string>(), args, reply);
}

void HostCommands::run(const std::string& command, const json& args, CommandReply& reply) {
    if (command == "quit_app") {
        shell_.exit(0);  // no answer: the program is ending
    } else if (command == "get_display_mode" || command == "boot_display_mode") {
        reply.answer(displayModeWord(folder_.readDisplayMode()));
    } else if (command == "set_display_mode" || command == "apply_display_mode") {
        std::optional<std::string> text = modeArgument(args);
        if (!text) return reply.fail(missingModeError(command));
        const DisplayMode mode = normaliseDisplayMode(*text);
        // Only set_display_mode stores the choice; apply_display_mode changes the window and
        // leaves the stored mode alone. Storing comes first, and the answer is the mode's word
        // even when there is no main window.
        if (command == "set_display_mode") folder_.writeDisplayMode(mode);
        applyDisplayMode(shell_, folder_, mode);
        reply.answer(displayModeWord(mode));
    } else if (command == "is_fullscreen") {
        Window* window = shell_.findWindow(kMainWindowLabel);
        // A missing window and an unknown state both answer false.
        reply.answer(window != nullptr && window->isFullscreen().value_or(false));
    } else if (command == "update_status") {
        reply.answer(toJson(updater_.status()));
    } else if (command == "update_download") {
        if (updateActions_ != nullptr) updateActions_->requestDownload();
        // Answers at once, whether or not a download was started.
        reply.answer(nullptr);
    } else if (command == "update_install") {
        // The reply passes to the update actions, which answer only on failure. Without them each
        // path below fails, and the message tells how far the update had got.
        if (updateActions_ != nullptr) return updateActions_->requestInstall(reply);
        if (!updater_.pendingUpdate()) return reply.fail("no update available");
        if (!updater_.takePackage()) return reply.fail("update not downloaded");
        reply.fail("installing updates is not supported in this mode");
    } else {
        reply.fail("unknown command `" + command + "`");
    }
}

}  // namespace zorvan::host
