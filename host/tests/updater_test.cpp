// The updater's steps against a scripted server: what the status record and
// the page's events go through, and that nothing unverified is ever kept.
#include "updater/updater.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <thread>

#include "fake_shell.h"
#include "temp_folder.h"
#include "updater/release_manifest.h"
#include "updater/release_signing.h"

namespace zorvan::host::updater {
namespace {

using testing::FakeShell;
using testing::TempFolder;

constexpr const char* kEndpoint = "https://play.example/updates/live/latest.json";
constexpr const char* kPackageUrl = "https://play.example/updates/live/zorvan-2.0.0.tar.gz";

// A server that answers from a table; a fetch may be held until released.
class ScriptedFetcher : public Fetcher {
  public:
    // Keyed by the full URL. A URL without an entry acts as an unreachable server, which is how
    // tests produce a network failure.
    std::map<std::string, FetchResult> answers;
    std::atomic<int> packageFetches{0};
    // The limit of each fetch in call order. The limit is recorded but not enforced, so an
    // oversized body still reaches the updater and its own size check is what gets tested.
    std::vector<std::uint64_t> limits;
    std::vector<std::uint8_t> chunked;  // when set, delivered in 3 pieces

    FetchResult fetch(const std::string& url, std::uint64_t limit,
                      const FetchProgress& progress) override {
        // Counted before the wait below, so a download that is being held already shows in the
        // count.
        if (url == kPackageUrl) ++packageFetches;
        limits.push_back(limit);
        std::unique_lock<std::mutex> hold(lock_);
        // Waiting gives up lock_, which lets release() get in. Once awake, the fetch keeps the
        // lock until it returns, so a progress callback must not call hold() or release().
        released_.wait(hold, [&] { return !holding_; });
        auto found = answers.find(url);
        if (found == answers.end()) return FetchResult{false, {}, 0, "no route to host"};
        if (progress && found->second.ok) {
            const std::uint64_t size = found->second.body.size();
            // Progress is reported in thirds before the body is returned: for 3000 bytes the calls
            // carry 1000, 2000 and 3000, each with a total of 3000.
            for (std::uint64_t part = 1; part <= 3; ++part) progress(size * part / 3, size);
        }
        return found->second;
    }
    void hold() {
        std::lock_guard<std::mutex> guard(lock_);
        holding_ = true;
    }
    void release() {
        {
            std::lock_guard<std::mutex> guard(lock_);
            holding_ = false;
        }
        // Notified after the inner block has given up the lock, so a woken fetch can take it at
        // once.
        released_.notify_all();
    }

  private:
    std::mutex lock_;
    std::condition_variable released_;
    bool holding_ = false;
};

FetchResult answer(const std::string& text) {
    return FetchResult{true, {text.begin(), text.end()}, text.size(), ""};
}

// Member order matters: shell is built from folder's path, so folder must come first, and it is
// destroyed after shell. Tests create their Updater as a local, so it is gone, with its background
// work finished, before the state, server and shell it refers to.
struct UpdaterFixture : ::testing::Test {
    TempFolder folder;
    FakeShell shell{folder.path()};
    UpdaterState state;
    ScriptedFetcher server;
    KeyPair keys = generateKeyPair();
    std::vector<std::uint8_t> package = std::vector<std::uint8_t>(3000, 0x5a);

    // Produces what the manifest carries: the whole signature file text in base64, not just the
    // raw signature bytes. The signing key is a parameter so that a test can sign with a key the
    // updater does not expect.
    std::string signatureOf(const std::vector<std::uint8_t>& bytes, const KeyPair& by) {
        const std::string text =
            signatureFileText(by.secretKey, bytes, "timestamp:1\tfile:zorvan-2.0.0.tar.gz\thashed");
        return toBase64(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    }
    // Scripts both the manifest and the package behind it. The extra text is pasted right after
    // the signature member, so it must begin with a comma, as in ,"size":3000. Calling this again
    // overwrites both answers, so a test that serves a different package must replace that answer
    // afterwards.
    void publish(const std::string& version, const std::string& signature,
                 const std::string& extra = "") {
        server.answers[kEndpoint] =
            answer(R"({"version":")" + version + R"(","notes":"v)" + version +
                   R"( notes","platforms":{"linux-x86_64":{"url":")" + kPackageUrl +
                   R"(","signature":")" + signature + "\"" + extra + "}}}");
        server.answers[kPackageUrl] = FetchResult{true, package, package.size(), ""};
    }
    Updater make() {
        // Built directly in the caller's variable, so returning it needs no copy or move. The
        // running version is 1.0.0, which the published versions are compared against.
        return Updater(shell, state, server,
                       {kEndpoint, publicKeyFileText(keys.publicKey), "1.0.0", kThisPlatform});
    }
    std::vector<std::string> statesSent() {
        std::vector<std::string> states;
        for (auto& [event, payload] : shell.events) {
            // Filters by event name because the shell records other events in the same list; the
            // order of sending is kept.
            if (event == "update-status") states.push_back(payload["state"].get<std::string>());
        }
        return states;
    }
    std::vector<std::string> failures() {
        std::vector<std::string> messages;
        for (auto& [event, payload] : shell.events) {
            if (event == "updater-failed") messages.push_back(payload.get<std::string>());
        }
        return messages;
    }
};

TEST_F(UpdaterFixture, TheCheckOffersOnlyANewerRelease) {
    struct Case {
        const char* published;
        const char* state;
    };
    // The pre-release 1.0.0-rc.1 ranks below 1.0.0, so it is no upgrade although its text is
    // longer. The signature "sig" is not a real one: a check compares versions and leaves
    // verification to the download.
    for (const Case& c : std::vector<Case>{{"2.0.0", "available"},
                                           {"1.0.1", "available"},
                                           {"1.0.0", "none"},
                                           {"0.9.9", "none"},
                                           {"1.0.0-rc.1", "none"}}) {
        // A new state for each case keeps an offer from an earlier row from satisfying a later
        // one.
        UpdaterState fresh;
        publish(c.published, "sig");
        Updater updater(shell, fresh, server,
                        {kEndpoint, publicKeyFileText(keys.publicKey), "1.0.0", kThisPlatform});
        updater.check();
        EXPECT_EQ(fresh.status().state, c.state) << c.published;
        EXPECT_EQ(fresh.pendingUpdate().has_value(), std::string(c.state) == "available");
    }
    EXPECT_EQ(server.limits.front(), kMaxManifestBytes) << "the manifest's fetch is bounded";
}

TEST_F(UpdaterFixture, AnOfferCarriesBothVersionsAndTheNotes) {
    publish("2.0.0", "sig");
    {
        Updater updater = make();
        // Unlike check(), startCheck() works in the background and announces "checking" first.
        // Leaving the block destroys the updater, which waits for that work, so the events and
        // status read afterwards are final.
        updater.startCheck();
    }  // the updater waits for its check
    EXPECT_EQ(statesSent(), (std::vector<std::string>{"checking", "available"}));
    const UpdateStatus status = state.status();
    EXPECT_EQ(status.version, "2.0.0");
    EXPECT_EQ(status.currentVersion, "1.0.0");
    EXPECT_EQ(status.notes, "v2.0.0 notes");
}

TEST_F(UpdaterFixture, AFailedCheckIsReportedOnceAndFinal) {
    // Three different stages fail: the fetch, where an empty text means that no answer is
    // scripted; the parsing, where the version is a number instead of a string; and the choice of
    // package, where the manifest lists another platform.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"unreachable", ""},
        {"not a manifest", "{\"version\": 2}"},
        {"no package for this system",
         R"({"version":"2.0.0","platforms":{"windows-x86_64":{"url":"u","signature":"s"}}})"},
    };
    for (const auto& [name, text] : cases) {
        // The shell is shared by the cases, so old events must go before the exact counts below
        // can hold.
        shell.events.clear();
        UpdaterState fresh;
        server.answers.clear();
        if (!text.empty()) server.answers[kEndpoint] = answer(text);
        Updater updater(shell, fresh, server,
                        {kEndpoint, publicKeyFileText(keys.publicKey), "1.0.0", kThisPlatform});
        updater.check();
        EXPECT_EQ(fresh.status().state, "failed") << name;
        EXPECT_EQ(statesSent(), std::vector<std::string>{"failed"}) << name;
        ASSERT_EQ(failures().size(), 1u) << name;
        // The page's failure event and the stored status must carry the same message, so a page
        // that loads late can show the same reason.
        EXPECT_EQ(failures()[0], fresh.status().error) << name;
        updater.requestDownload();
        EXPECT_EQ(fresh.status().state, "failed") << name << ": nothing restarts after a failure";
    }
}

TEST_F(UpdaterFixture, ConcurrentDownloadRequestsStartOneDownload) {
    publish("2.0.0", signatureOf(package, keys));
    {
        Updater updater = make();
        updater.check();
        // Held after the check, because a held server would block the manifest fetch as well.
        server.hold();  // the download stays under way while the others ask
        std::vector<std::thread> pages;
        std::atomic<bool> go{false};
        for (int i = 0; i < 8; ++i) {
            pages.emplace_back([&] {
                while (!go) std::this_thread::yield();
                updater.requestDownload();
            });
        }
        // The threads spin until this is set, so the eight requests arrive close together instead
        // of one after another as the threads start.
        go = true;
        for (std::thread& page : pages) page.join();
        // All requests have returned although the transfer is still blocked, so requestDownload()
        // does not wait for the download.
        EXPECT_EQ(state.status().state, "downloading");
        // Must come before the block ends: the updater's destructor waits for the download, which
        // could not finish while held.
        server.release();
    }  // the updater waits for its download
    EXPECT_EQ(server.packageFetches.load(), 1);
    EXPECT_EQ(state.status().state, "ready");
    const std::vector<std::string> sent = statesSent();
    // A repeated "available" would mean that a losing request had put the status back to the
    // offer.
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "available"), 1);
    EXPECT_EQ(sent.front(), "available");
    EXPECT_EQ(sent.back(), "ready");
}

TEST_F(UpdaterFixture, AVerifiedDownloadIsReadyWithItsSize) {
    publish("2.0.0", signatureOf(package, keys), ",\"size\":3000");
    Updater updater = make();
    updater.check();
    updater.download();
    const UpdateStatus status = state.status();
    EXPECT_EQ(status.state, "ready");
    EXPECT_EQ(status.downloaded, 3000u);
    EXPECT_EQ(status.total, 3000u);
    // The manifest is fetched first and the package last, so back() is the package's limit. It
    // comes from the size member in the manifest, here 3000.
    EXPECT_EQ(server.limits.back(), 3000u) << "the stated size bounds the transfer";
    EXPECT_EQ(state.takePackage().value_or(std::vector<std::uint8_t>{}), package);
}

TEST_F(UpdaterFixture, AnUnverifiedPackageIsNeverKept) {
    const KeyPair stranger = generateKeyPair();
    std::vector<std::uint8_t> tampered = package;
    // One flipped bit in the middle keeps the length the same, so the signature has to catch it
    // and not a size check.
    tampered[1500] ^= 1;
    struct Case {
        const char* name;
        std::string signature;
        std::vector<std::uint8_t> served;
        std::string extra;
    };
    // The last row has a valid signature and the right bytes; only the stated 2999 against 3000
    // served bytes makes it fail. The truncated row states no size, so there the signature alone
    // must refuse it.
    const std::vector<Case> cases = {
        {"tampered package", signatureOf(package, keys), tampered, ""},
        {"truncated package", signatureOf(package, keys),
         std::vector<std::uint8_t>(package.begin(), package.end() - 1), ""},
        {"signed by another key", signatureOf(package, stranger), package, ""},
        {"signature is garbage", "bm90IGEgc2lnbmF0dXJl", package, ""},
        {"size differs from the release's", signatureOf(package, keys), package, ",\"size\":2999"},
    };
    int refused = 0;
    for (const Case& c : cases) {
        UpdaterState fresh;
        shell.events.clear();
        publish("2.0.0", c.signature, c.extra);
        // Replaces the good package that publish() has just scripted, so it has to follow that
        // call.
        server.answers[kPackageUrl] = FetchResult{true, c.served, c.served.size(), ""};
        Updater updater(shell, fresh, server,
                        {kEndpoint, publicKeyFileText(keys.publicKey), "1.0.0", kThisPlatform});
        updater.check();
        updater.download();
        EXPECT_EQ(fresh.status().state, "failed") << c.name;
        EXPECT_FALSE(fresh.takePackage()) << c.name;
        // The offer is still known after the refusal, hence this answer and not "no update
        // available".
        EXPECT_EQ(updater.install(), "update not downloaded") << c.name;
        refused += fresh.status().state == "failed";
    }
    EXPECT_EQ(refused, static_cast<int>(cases.size())) << "every tampered package is refused";
    EXPECT_TRUE(shell.installed.empty());
}

TEST_F(UpdaterFixture, InstallAnswersWhatIsMissingAndConsumesThePackage) {
    publish("2.0.0", signatureOf(package, keys));
    Updater updater = make();
    // The answers follow the order of the steps: without a check there is no offer, and after a
    // check there is an offer but no package yet.
    EXPECT_EQ(updater.install(), "no update available");
    updater.check();
    EXPECT_EQ(updater.install(), "update not downloaded");
    updater.download();
    shell.installFails = true;
    EXPECT_EQ(updater.install(), "install: the disk is full");
    EXPECT_EQ(state.status().state, "failed");
    EXPECT_EQ(failures().back(), "install: the disk is full");
    // The package is taken out of the state before the shell tries to install it, so another
    // attempt needs a new download. The offer itself remains.
    EXPECT_EQ(updater.install(), "update not downloaded") << "a failed install used the package up";
    EXPECT_EQ(shell.restarts, 0);
}

TEST_F(UpdaterFixture, ASuccessfulInstallHandsTheVerifiedPackageOverAndRestarts) {
    publish("2.0.0", signatureOf(package, keys));
    Updater updater = make();
    updater.check();
    updater.download();
    // An empty string means success; any other text is the reason for the failure.
    EXPECT_EQ(updater.install(), "");
    ASSERT_EQ(shell.installed.size(), 1u);
    EXPECT_EQ(shell.installed[0], package);
    EXPECT_EQ(shell.restarts, 1);
}

TEST_F(UpdaterFixture, ThePackageHeldInMemoryIsCheckedAgainBeforeInstalling) {
    publish("2.0.0", signatureOf(package, keys));
    Updater updater = make();
    updater.check();
    updater.download();
    // Taking the package empties the state, so the altered bytes are stored back to stand in for
    // memory that changed after the download was verified. The install must therefore verify again
    // and not rely on the "ready" status.
    std::vector<std::uint8_t> held = *state.takePackage();
    held[0] ^= 1;
    state.storePackage(held);
    EXPECT_NE(updater.install().find("does not verify"), std::string::npos);
    EXPECT_TRUE(shell.installed.empty());
}

}  // namespace
}  // namespace zorvan::host::updater
