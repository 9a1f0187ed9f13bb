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

void LobbyChat::load() {
    auto stored = std::make_shared<std::vector<StoredChatLine>>();
    auto ok = std::make_shared<bool>(false);
    const std::int64_t startedAt = now_();
    thread_.blocking(
        [this, stored, ok] {
            *stored = store_.recentChat(static_cast<int>(kChatHistoryLines));
            *ok = true;
        },
        [this, stored, ok, startedAt] {
            if (!*ok) {
                logLine("chat", "could not read the stored chat history");
                return;
            }
            if (clearedAt_ >= startedAt) return;  // cleared while loading
            // lines said while the history loaded come after it
            std::deque<StoredChatLine> merged(stored->begin(), stored->end());
            merged.insert(merged.end(), history_.begin(), history_.end());
            while (merged.size() > kChatHistoryLines) merged.pop_front();
            history_ = std::move(merged);
        });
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
    auto write = std::make_shared<Write>(std::move(writes_.front()));
    writes_.pop_front();
    auto ok = std::make_shared<bool>(false);
    thread_.blocking(
        [this, write, ok] {
            store_.addChatLine(write->accountId, write->line, write->postedAt);
            *ok = true;
        },
        [this, write, ok] {
            if (*ok) {
                history_.push_back(write->line);
                while (history_.size() > kChatHistoryLines) history_.pop_front();
            }
            if (write->stored) write->stored(*ok);
            writeNext();
        });
}

void LobbyChat::clear() {
    history_.clear();
    clearedAt_ = now_();
    const std::int64_t upTo = clearedAt_;
    thread_.blocking([this, upTo] { store_.clearChat(upTo); }, [] {});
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
