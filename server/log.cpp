/*
 * Builds a complete line in memory, stamped in UTC, and writes it to standard error in one call
 * under a lock, so lines from different threads do not mix.
 */
#include "log.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>

namespace zorvan::server {

void logLine(std::string_view tag, std::string_view text) {
    // Shared by all callers and initialised once, even if two threads log first at the same
    // moment.
    static std::mutex mutex;
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    // The remainder is the part of the second that the calendar fields below cannot carry.
    const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char stamp[80];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                  static_cast<int>(millis));
    std::string line;
    line.reserve(text.size() + tag.size() + 40);
    line += stamp;
    line += " [";
    line += tag;
    line += "] ";
    // control characters from outside input never split or colour a log line
    for (char c : text) line += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
    line += '\n';
    // Taken only now, so formatting never holds up other threads.
    std::lock_guard lock(mutex);
    std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace zorvan::server
