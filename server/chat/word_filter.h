// The chat's word filter: a list of words, and the censoring of every run of
// word characters that is a listed word, as it stands or spelled with the
// usual look-alike characters (sh1t, @ss, f-u-c-k). Matching is whole-run and
// case-insensitive; a bad run becomes as many "*" as it had characters.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>

namespace zorvan::server {

class WordFilter {
  public:
    // One word a line; blank lines and lines starting with "#" are skipped.
    void setWords(std::string_view fileText);
    std::size_t size() const { return words_.size(); }

    std::string censor(std::string_view text) const;

  private:
    bool bad(const std::string& lowerRun) const;

    std::unordered_set<std::string> words_;
};

}  // namespace zorvan::server
