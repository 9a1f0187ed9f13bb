/*
 * Takes a chat message through cleaning, the rate limit and the word filter, and keeps the lobby's
 * history in memory and in the database. accept only checks and builds a line; remember queues it
 * for storage. Writes and clears share one queue, and writeNext runs a single job at a time,
 * starting the next from the completion of the last. The word list and the news come from watched
 * files that are checked again on use.
 */
#include "chat/lobby_chat.h"

#include <memory>

#include "log.h"

namespace zorvan::server {

LobbyChat::LobbyChat(Store& store, LobbyThread& thread, PresetLocator locate,
                     std::function<std::int64_t()> now)
    : store_(store),
      thread_(thread),
      now_(std::move(now)),
      wordFile_([locate] { return locate("/presets/bad-words.txt"); }),
      generalPreset_([locate] { return locate("/presets/general-config.json"); }) {}

// Read before the server takes its first socket, so no arrival gets an empty
// history while it loads.
void LobbyChat::load() {
    try {
        const std::vector<StoredChatLine> stored =
            store_.recentChat(static_cast<int>(kChatHistoryLines));
        history_.assign(stored.begin(), stored.end());
    } catch (const std::exception& e) {
        // A failed read is only logged: the server then starts with an empty history.
        logLine("chat", std::string("could not read the stored chat history: ") + e.what());
    }
}

// The list is read again whenever its file changed, so an operator's edit
// applies to the next line.
const WordFilter& LobbyChat::filter() {
    if (wordFile_.refresh()) {
        filter_.setWords(wordFile_.text());
        logLine("chat", "word list loaded: " + std::to_string(filter_.size()) + " words");
    }
    return filter_;
}

std::optional<ChatLine> LobbyChat::accept(std::int64_t accountId, const std::string& author,
                                          const Json& message, std::string& refusal) {
    // Cleared first because callers tell a silently ignored line from a refused one by whether
    // this text is empty.
    refusal.clear();
    const std::optional<std::string> raw = textField(message, "text");
    if (!raw) return std::nullopt;
    ChatLine line;
    switch (cleanChatText(*raw, line.typed)) {
        case ChatTextVerdict::empty:
            return std::nullopt;
        case ChatTextVerdict::tooLong:
            refusal = "That message is too long (500 characters at most).";
            return std::nullopt;
        case ChatTextVerdict::ok:
            break;
    }
    const std::int64_t now = now_();
    // Asked only after the text has passed, so empty and overlong lines don't use up the account's
    // allowance.
    if (!rate_.allow(accountId, now)) {
        refusal = "You are sending messages too fast.";
        return std::nullopt;
    }
    line.from = author;
    line.text = filter().censor(line.typed);
    // the server's clock only: a client's stamp could date a line at will
    line.ts = now;
    return line;
}

void LobbyChat::remember(std::int64_t accountId, const ChatLine& line,
                         std::function<void(bool)> stored) {
    writes_.push_back({accountId, {line.from, line.text, line.ts}, now_(), std::move(stored)});
    if (!writing_) writeNext();
}

void LobbyChat::writeNext() {
    if (writes_.empty()) {
        writing_ = false;
        return;
    }
    writing_ = true;
    // Shared because both callbacks need the same job after this function has returned.
    auto write = std::make_shared<Write>(std::move(writes_.front()));
    writes_.pop_front();
    // Stays false unless the store call returns normally, so the completion can tell a failed
    // write from a kept one.
    auto ok = std::make_shared<bool>(false);
    thread_.blocking(
        [this, write, ok] {
            if (write->clears)
                store_.clearChat(write->postedAt);
            else
                store_.addChatLine(write->accountId, write->line, write->postedAt);
            *ok = true;
        },
        [this, write, ok] {
            // A line may be in the middle of its write when clear() runs. Posted at 1000 and
            // cleared at 1500, it finishes afterwards but must not reappear in the emptied
            // history.
            if (*ok && !write->clears && write->postedAt > clearedAt_) {
                history_.push_back(write->line);
                while (history_.size() > kChatHistoryLines) history_.pop_front();
            }
            if (write->stored) write->stored(*ok);
            // Comes after the stored callback while writing_ is still true, so a remember() made
            // from that callback only queues its line and doesn't start a second write.
            writeNext();
        });
}

// In the queue with the lines, so a line written a moment later is not lost
// and one said before is not kept.
void LobbyChat::clear() {
    history_.clear();
    // Taken before the job is queued and used as its postedAt, so memory and database are cleared
    // up to the same moment.
    clearedAt_ = now_();
    Write write;
    write.clears = true;
    write.postedAt = clearedAt_;
    writes_.push_back(std::move(write));
    if (!writing_) writeNext();
}

Json LobbyChat::line(const char* type, const std::string& from, const std::string& text,
                     std::int64_t ts) {
    return Json{{"type", type}, {"from", from}, {"text", text}, {"ts", ts}};
}

Json LobbyChat::historyMessage() const {
    Json messages = Json::array();
    for (const StoredChatLine& l : history_) {
        messages.push_back({{"from", l.author}, {"text", l.text}, {"ts", l.sentAt}});
    }
    return Json{{"type", "chat_history"}, {"messages", messages}};
}

// "news" is one text or a list of texts; empty texts are no news.
std::vector<Json> LobbyChat::newsMessages() {
    if (generalPreset_.refresh()) {
        // Emptied before parsing, so a file that is missing or isn't a JSON object leaves no news
        // rather than the old texts.
        news_.clear();
        if (std::optional<Json> config = parseObject(generalPreset_.text())) {
            auto it = config->find("news");
            const Json list = it == config->end() ? Json::array()
                              : it->is_array()    ? *it
                              : it->is_string()   ? Json::array({*it})
                                                  : Json::array();
            for (const Json& item : list) {
                if (!item.is_string()) continue;
                std::string text;
                // Only the empty verdict drops an item: news longer than a chat line's limit is
                // kept whole.
                if (cleanChatText(item.get<std::string>(), text) != ChatTextVerdict::empty) {
                    news_.push_back(text);
                }
            }
        }
    }
    std::vector<Json> out;
    for (const std::string& text : news_) out.push_back(Json{{"type", "motd"}, {"text", text}});
    return out;
}

}  // namespace zorvan::server
