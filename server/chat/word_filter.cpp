/*
 * Splits text into runs of word characters and stars out each run found in a set of lowered words.
 * censor finds the runs, and bad looks each one up twice: lowered, then in the plain form with
 * separators dropped and look-alikes replaced. Everything between runs is copied through
 * untouched.
 */
#include "chat/word_filter.h"

#include <vector>

namespace zorvan::server {
namespace {

// U+2019, the typographic apostrophe, in UTF-8
constexpr std::string_view kRightQuote = "\xE2\x80\x99";

// Separators and signs belong to a run so that they can't split a word. The full stop in "idiot."
// is therefore part of the run too, and is starred with it.
bool asciiRunChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '@' ||
           c == '$' || c == '*' || c == '.' || c == '_' || c == '\'' || c == '-';
}

// The length in bytes of the run character at `at`, or 0 when there is none.
std::size_t runCharAt(std::string_view text, std::size_t at) {
    if (asciiRunChar(text[at])) return 1;
    return text.substr(at, kRightQuote.size()) == kRightQuote ? kRightQuote.size() : 0;
}

std::string lowered(std::string_view run) {
    std::string out(run);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// Separators dropped, look-alike digits and signs read as the letters they
// stand for.
std::string plainForm(std::string_view lower) {
    std::string out;
    for (std::size_t i = 0; i < lower.size(); ++i) {
        // Checked before the switch because the quote is three bytes long. The index moves on by
        // two here and the loop adds the third.
        if (lower.substr(i, kRightQuote.size()) == kRightQuote) {
            i += kRightQuote.size() - 1;
            continue;
        }
        switch (const char c = lower[i]) {
            case '.':
            case '-':
            case '_':
            case '*':
            case '\'':
                break;
            case '0':
                out += 'o';
                break;
            case '1':
            case '!':
                out += 'i';
                break;
            case '3':
                out += 'e';
                break;
            case '4':
            case '@':
                out += 'a';
                break;
            case '5':
            case '$':
                out += 's';
                break;
            case '7':
                out += 't';
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string_view trimmedLine(std::string_view line) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!line.empty() && space(line.front())) line.remove_prefix(1);
    while (!line.empty() && space(line.back())) line.remove_suffix(1);
    return line;
}

}  // namespace

// Replaces the whole list; words from an earlier call are not kept.
void WordFilter::setWords(std::string_view text) {
    words_.clear();
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // a byte-order mark
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = trimmedLine(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (line.empty() || line.front() == '#') continue;
        // Words are stored lowered but not in plain form: a listed "l33t" catches "L33T" but not
        // "leet".
        words_.insert(lowered(line));
    }
}

// With "idiot" listed, "1d10t" fails the first lookup, becomes "idiot" in plain form and matches
// the second. The second lookup is skipped when the plain form is no different.
bool WordFilter::bad(const std::string& lower) const {
    if (words_.contains(lower)) return true;
    const std::string plain = plainForm(lower);
    return plain != lower && words_.contains(plain);
}

std::string WordFilter::censor(std::string_view text) const {
    if (words_.empty()) return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t width = runCharAt(text, at);
        if (width == 0) {
            // Bytes outside a run are copied one by one, which keeps multi-byte characters intact.
            // A non-ASCII letter ends the run before it.
            out += text[at++];
            continue;
        }
        const std::size_t start = at;
        std::size_t characters = 0;
        while (at < text.size() && (width = runCharAt(text, at)) > 0) {
            at += width;
            // Counts characters, not bytes, so a typographic apostrophe becomes one star instead
            // of three.
            ++characters;
        }
        const std::string_view run = text.substr(start, at - start);
        if (bad(lowered(run))) {
            out.append(characters, '*');
        } else {
            out += run;
        }
    }
    return out;
}

}  // namespace zorvan::server
