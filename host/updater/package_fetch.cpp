/*
 * Downloads one URL into memory with libcurl under a byte limit. fetch() first refuses by address
 * and by the cancel flag, then runs a blocking transfer in which receive() collects the body and
 * keepGoing() polls the flag; both reach the call's state through a Transfer on fetch()'s stack.
 * The outcome then becomes either a body or an error text. The flag is atomic, so cancel() may
 * come from another thread, and it is not reset, so a cancelled fetcher keeps refusing.
 */
#include "updater/package_fetch.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <mutex>

namespace zorvan::host::updater {
namespace {

constexpr long kConnectSeconds = 20;
// a transfer slower than a byte a second for two minutes has stalled
constexpr long kStallSeconds = 120;

// The pointers lead to fetch()'s arguments and the fetcher's flag, which stay valid because
// curl_easy_perform() returns before fetch() does.
struct Transfer {
    CURL* curl = nullptr;
    std::uint64_t limit = 0;
    const FetchProgress* progress = nullptr;
    const std::atomic<bool>* cancelled = nullptr;
    std::vector<std::uint8_t> body;
    std::uint64_t announced = 0;
    bool overLimit = false;
};

std::uint64_t announcedLength(CURL* curl) {
    curl_off_t length = -1;
    if (curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK ||
        length < 0) {
        return 0;
    }
    return static_cast<std::uint64_t>(length);
}

std::size_t receive(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    transfer->announced = announcedLength(transfer->curl);
    // Checked before storing, so the body cannot grow past the limit: with a limit of 100, 90
    // bytes held and 20 arriving, 110 is refused. The running total still holds when no length was
    // announced.
    if (transfer->announced > transfer->limit || transfer->body.size() + bytes > transfer->limit) {
        transfer->overLimit = true;
        return 0;  // ends the transfer
    }
    transfer->body.insert(transfer->body.end(), data, data + bytes);
    // An empty std::function tests false, so a caller may pass one when it wants no progress
    // reports.
    if (*transfer->progress) (*transfer->progress)(transfer->body.size(), transfer->announced);
    return bytes;
}

// Curl calls this during the transfer, and a non-zero return makes it stop with
// CURLE_ABORTED_BY_CALLBACK.
int keepGoing(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Transfer*>(user)->cancelled->load() ? 1 : 0;
}

std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

bool isFetchableUrl(std::string_view url) {
    const std::string text = lowered(url);
    if (text.find_first_of(" \t\r\n\\") != std::string::npos) return false;
    if (text.rfind("https://", 0) == 0) return text.size() > 8 && text[8] != '/';
    if (text.rfind("http://", 0) != 0) return false;
    std::string_view rest = std::string_view(text).substr(7);
    const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (authority.find('@') != std::string_view::npos) return false;
    std::string_view host = authority;
    if (!host.empty() && host.front() == '[') {
        // For [::1]:8080 this leaves [::1] as the host and :8080 as the port. Without a closing
        // bracket find() gives npos, adding 1 wraps to 0, and the bracket then lands in the port,
        // which is refused below.
        host = host.substr(0, host.find(']') + 1);
    } else {
        host = host.substr(0, host.find(':'));
    }
    const std::string_view port = authority.substr(host.size());
    if (!port.empty() && (port[0] != ':' || port.size() == 1 ||
                          port.find_first_not_of("0123456789", 1) != std::string_view::npos)) {
        return false;
    }
    return host == "127.0.0.1" || host == "[::1]" || host == "localhost";
}

CurlFetcher::CurlFetcher() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CurlFetcher::~CurlFetcher() = default;

FetchResult CurlFetcher::fetch(const std::string& url, std::uint64_t limit,
                               const FetchProgress& progress) {
    FetchResult result;
    if (!isFetchableUrl(url)) {
        result.error = "refused to fetch " + url.substr(0, 200) +
                       ": only https (or http to this machine) is allowed";
        return result;
    }
    if (cancelled_) {
        result.error = "the program is ending";
        return result;
    }
    CURL* curl = curl_easy_init();
    if (curl == nullptr) {
        result.error = "the network library could not start";
        return result;
    }
    Transfer transfer;
    transfer.curl = curl;
    transfer.limit = limit;
    transfer.progress = &progress;
    transfer.cancelled = &cancelled_;
    char errorText[CURL_ERROR_SIZE] = "";
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https,http");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);  // a redirect could leave https
    // Answers of 400 and above now end as CURLE_HTTP_RETURNED_ERROR. A redirect that is not
    // followed, such as 302, still ends with CURLE_OK, hence the separate test for 200 below.
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limit));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &receive);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    // Curl leaves progress calls off by default, and keepGoing() would not run without this.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &keepGoing);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "zorvan-updater");
    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    // The status has to be read before the clean-up, which frees the handle.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);

    // overLimit is tested first because curl reports a stop by receive() as a plain write error,
    // which would otherwise give a misleading message.
    if (transfer.overLimit || code == CURLE_FILESIZE_EXCEEDED) {
        result.error =
            "the download is larger than the " + std::to_string(limit) + " bytes allowed";
    } else if (code == CURLE_ABORTED_BY_CALLBACK) {
        result.error = "the download was cancelled";
    } else if (code == CURLE_HTTP_RETURNED_ERROR) {
        result.error = "the server answered " + std::to_string(status);
    } else if (code != CURLE_OK) {
        result.error = std::string("the download failed: ") +
                       (errorText[0] != '\0' ? errorText : curl_easy_strerror(code));
    } else if (status != 200) {
        result.error = "the server answered " + std::to_string(status);
    } else {
        result.ok = true;
        result.body = std::move(transfer.body);
        result.announced = transfer.announced;
    }
    return result;
}

}  // namespace zorvan::host::updater
