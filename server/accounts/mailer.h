// Mail to players, sent in the background: through an SMTP relay when one is
// configured, otherwise written to the outbox folder as .eml files so that a
// local server works without any relay.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace zorvan::server {

struct Mail {
    std::string to, subject, text;
};

class Mailer {
  public:
    // smtpUrl empty: outbox only. Credentials come from ZORVAN_SMTP_USER and
    // ZORVAN_SMTP_PASSWORD, never from the command line.
    Mailer(std::string smtpUrl, std::string from, std::string outboxDir);
    ~Mailer();  // sends what is queued, then stops
    Mailer(const Mailer&) = delete;
    Mailer& operator=(const Mailer&) = delete;

    void send(Mail mail);
    bool relays() const { return !smtpUrl_.empty(); }

  private:
    void run();
    void deliver(const Mail& mail);
    bool sendSmtp(const std::string& to, const std::string& message);
    void writeOutbox(const std::string& message);
    std::string compose(const Mail& mail) const;

    std::string smtpUrl_, from_, outboxDir_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Mail> queue_;
    bool stopping_ = false;
    std::thread worker_;
};

// "a***@example.com": enough for an operator to tell mails apart.
std::string maskedAddress(const std::string& address);

}  // namespace zorvan::server
