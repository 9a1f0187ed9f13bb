/*
 * Keeps all entries in memory and rewrites the whole file after each change. The file is read only
 * at construction; later reads come from memory under the lock.
 */
#include "app/key_value_store.h"

#include "app/whole_file.h"

namespace zorvan::host {

KeyValueStore::KeyValueStore(std::filesystem::path file) : file_(std::move(file)) {
    std::optional<std::string> text = readWholeFile(file_);
    if (!text) return;
    nlohmann::json loaded = nlohmann::json::parse(*text, nullptr, false);
    // a damaged store starts empty rather than stopping the program
    if (loaded.is_object()) entries_ = std::move(loaded);
}

std::optional<nlohmann::json> KeyValueStore::get(const std::string& key) const {
    std::lock_guard<std::mutex> hold(lock_);
    auto found = entries_.find(key);
    if (found == entries_.end()) return std::nullopt;
    return *found;
}

void KeyValueStore::set(const std::string& key, nlohmann::json value) {
    std::lock_guard<std::mutex> hold(lock_);
    entries_[key] = std::move(value);
    // Called with the lock still held, so that writes reach the file in the order of the changes.
    // save must not take the lock itself, as std::mutex is not recursive.
    save();
}

void KeyValueStore::erase(const std::string& key) {
    std::lock_guard<std::mutex> hold(lock_);
    entries_.erase(key);
    save();
}

void KeyValueStore::save() const {
    // The replace handler substitutes invalid UTF-8 in a string; the default one would throw.
    replaceWholeFile(file_,
                     entries_.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

}  // namespace zorvan::host
