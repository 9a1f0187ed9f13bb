/*
 * Queues mails and delivers them one at a time on a single worker thread. send only adds to the
 * queue; run takes each mail out and hands it to deliver, which composes the full message once and
 * then tries the relay, the outbox folder, or one after the other. The mutex covers the queue and
 * the stop flag, not the delivery, so a slow relay delays later mails but not the callers of send.
 */
#include "accounts/mailer.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "log.h"

namespace zorvan::server {
namespace {

std::string bareAddress(const std::string& from) {
    const auto open = from.find('<');
    const auto close = from.find('>', open == std::string::npos ? 0 : open);
    if (open != std::string::npos && close != std::string::npos) {
        return from.substr(open + 1, close - open - 1);
    }
    return from;
}

std::string envText(const char* name) {
    // getenv gives null for an unset variable, which must not reach the std::string constructor;
    // unset and empty therefore look the same to the caller.
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Read position in a message that the cursor doesn't own; the text must outlive the transfer.
struct UploadCursor {
    const std::string* text;
    std::size_t at = 0;
};

// libcurl calls this repeatedly for the next piece of the message. With 100 bytes left and room
// for 64 it copies 64, then 36, then returns 0, which libcurl takes as the end of the upload.
size_t readChunk(char* buffer, size_t size, size_t count, void* user) {
    auto* cursor = static_cast<UploadCursor*>(user);
    const std::size_t room = size * count;
    const std::size_t left = cursor->text->size() - cursor->at;
    const std::size_t n = left < room ? left : room;
    std::memcpy(buffer, cursor->text->data() + cursor->at, n);
    cursor->at += n;
    return n;
}

}  // namespace

std::string maskedAddress(const std::string& address) {
    const auto at = address.find('@');
    // With no @, or nothing before it, there is no first letter to show, so the whole text is
    // hidden.
    if (at == std::string::npos || at == 0) return "***";
    return address.substr(0, 1) + "***" + address.substr(at);
}

Mailer::Mailer(std::string smtpUrl, std::string from, std::string outboxDir)
    : smtpUrl_(std::move(smtpUrl)), from_(std::move(from)), outboxDir_(std::move(outboxDir)) {
    // Started in the body, once the members that run uses have been initialised.
    worker_ = std::thread([this] { run(); });
}

Mailer::~Mailer() {
    {
        // Set under the lock so that the worker can't miss it between testing its condition and
        // going to sleep.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

void Mailer::send(Mail mail) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(mail));
    }
    wake_.notify_one();
}

void Mailer::run() {
    for (;;) {
        Mail mail;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            // Checks the queue rather than stopping_, so mails still waiting at shutdown are
            // delivered before the thread ends.
            if (queue_.empty()) return;
            mail = std::move(queue_.front());
            queue_.pop_front();
        }
        // Outside the lock's scope, so send can go on queueing during a delivery.
        deliver(mail);
    }
}

std::string Mailer::compose(const Mail& mail) const {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    // Converted to UTC, which is what the fixed +0000 in the date states.
    gmtime_r(&now, &utc);
    char date[64];
    std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S +0000", &utc);
    unsigned char id[12];
    randombytes_buf(id, sizeof id);
    // 12 random bytes make 24 hex digits, plus the terminating zero.
    char idHex[25];
    sodium_bin2hex(idHex, sizeof idHex, id, sizeof id);
    // The Message-ID takes its domain from the sender's address, with a fixed fallback when that
    // has no @.
    const std::string domain = [&] {
        const std::string address = bareAddress(from_);
        const auto at = address.find('@');
        return at == std::string::npos ? std::string("zorvan.invalid") : address.substr(at + 1);
    }();
    std::string message;
    message += "From: " + from_ + "\r\n";
    message += "To: " + mail.to + "\r\n";
    message += "Subject: " + mail.subject + "\r\n";
    message += std::string("Date: ") + date + "\r\n";
    message += "Message-ID: <" + std::string(idHex) + "@" + domain + ">\r\n";
    message += "MIME-Version: 1.0\r\n";
    message += "Content-Type: text/plain; charset=utf-8\r\n";
    message += "Content-Transfer-Encoding: 8bit\r\n\r\n";
    // Mail lines end in CRLF, so each bare newline of the text is expanded: "a\nb" is sent as
    // "a\r\nb".
    for (char c : mail.text) {
        if (c == '\n')
            message += "\r\n";
        else
            message += c;
    }
    message += "\r\n";
    return message;
}

void Mailer::deliver(const Mail& mail) {
    const std::string message = compose(mail);
    if (!smtpUrl_.empty()) {
        if (sendSmtp(mail.to, message)) {
            logLine("mail", "sent \"" + mail.subject + "\" to " + maskedAddress(mail.to));
            return;
        }
        // A failed relay attempt falls through to the outbox, so the message isn't dropped.
        logLine("mail", "the relay refused; kept in the outbox instead");
    }
    writeOutbox(message);
}

bool Mailer::sendSmtp(const std::string& to, const std::string& message) {
    CURL* curl = curl_easy_init();
    if (!curl) return false;
    // libcurl keeps only a pointer to this cursor, so it has to stay in place until the transfer
    // is over.
    UploadCursor cursor{&message};
    const std::string rcpt = std::string("<").append(to).append(">");
    curl_slist* recipients = curl_slist_append(nullptr, rcpt.c_str());
    const std::string from = std::string("<").append(bareAddress(from_)).append(">");
    const std::string user = envText("ZORVAN_SMTP_USER");
    const std::string password = envText("ZORVAN_SMTP_PASSWORD");
    curl_easy_setopt(curl, CURLOPT_URL, smtpUrl_.c_str());
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.c_str());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, readChunk);
    curl_easy_setopt(curl, CURLOPT_READDATA, &cursor);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    // Replaced by a stricter setting below when there is a user name.
    curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
    // In seconds, for the whole transfer; it bounds how long one mail can hold up the queue.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
    // Keeps libcurl from using signals for its timeouts, which isn't suitable in a program with
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    if (!user.empty()) {
        // never over a plain connection
        curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.c_str());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.c_str());
    }
    const CURLcode result = curl_easy_perform(curl);
    if (result != CURLE_OK)
        logLine("mail", std::string("relay error: ") + curl_easy_strerror(result));
    // libcurl doesn't copy the recipient list, so it may be freed only after the transfer.
    curl_slist_free_all(recipients);
    curl_easy_cleanup(curl);
    return result == CURLE_OK;
}

void Mailer::writeOutbox(const std::string& message) {
    // With an error code the call reports failure without throwing; a folder that couldn't be made
    // shows up when the file is opened.
    std::error_code error;
    std::filesystem::create_directories(outboxDir_, error);
    ::chmod(outboxDir_.c_str(), 0700);
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    // The random tag keeps apart mails written in the same millisecond; 4 bytes make 8 hex digits
    // plus the terminating zero.
    unsigned char tag[4];
    randombytes_buf(tag, sizeof tag);
    char tagHex[9];
    sodium_bin2hex(tagHex, sizeof tagHex, tag, sizeof tag);
    const std::string path = outboxDir_ + "/" + std::to_string(now) + "-" + tagHex + ".eml";
    // the mail holds a live link: readable by the server's own user only
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        logLine("mail", "could not write to the outbox " + outboxDir_);
        return;
    }
    std::size_t written = 0;
    while (written < message.size()) {
        const ssize_t n = ::write(fd, message.data() + written, message.size() - written);
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    ::close(fd);
    logLine("mail", "wrote " + path);
}

}  // namespace zorvan::server
