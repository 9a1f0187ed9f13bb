/*
 * Checks the script that composePageScript puts together for the page: a check of the page's
 * origin, the server address, an optional version and login token, and last the call of the bridge
 * with the command key. The tests start from the same inputs, change one field and compare where
 * the pieces stand in the text. The string quoting and the embedded bridge source are tested on
 * their own.
 */
#include "app/page_script.h"

#include <gtest/gtest.h>

namespace zorvan::host {
namespace {

// Version and login token stay unset, so a test that wants them sets them itself.
PageScriptInputs inputs() {
    PageScriptInputs in;
    in.serverOrigin = "https://play.example";
    in.trustedOrigins = {"zorvan://app", "https://play.example"};
    in.bridgeSource = "(function (root, channel, key) {})\n";
    in.commandKey = "k123";
    return in;
}

TEST(PageScript, PiecesInOrderBehindTheOriginCheck) {
    std::string script = composePageScript(inputs());
    // The origin list is written as a JSON array without spaces, and indexOf gives -1 for an
    // origin that is not in it. The check must come first, so that it precedes the server address
    // and the command key.
    const std::size_t guard =
        script.find(R"(["zorvan://app","https://play.example"].indexOf(here) < 0)");
    const std::size_t server = script.find(R"(window.__SERVER_URL__ = "https://play.example";)");
    const std::size_t bridge = script.find(R"((window, "zorvanHost", "k123");)");
    // These must stop the test: npos is the largest size_t, so a missing bridge would still pass
    // the "less than" comparison below.
    ASSERT_NE(guard, std::string::npos);
    ASSERT_NE(server, std::string::npos);
    ASSERT_NE(bridge, std::string::npos);
    EXPECT_LT(guard, server);
    EXPECT_LT(server, bridge);
    EXPECT_EQ(script.find("zorvan_token"), std::string::npos);
    EXPECT_EQ(script.find("__ZORVAN_VERSION__"), std::string::npos);
}

TEST(PageScript, VersionIsAnEscapedStringBesideTheServer) {
    PageScriptInputs in = inputs();
    in.version = "1.2\"3";
    std::string script = composePageScript(in);
    // In the raw string the backslash is a real character: the quote inside the version reaches
    // the script as \" and does not end the literal.
    const std::size_t version = script.find(R"(window.__ZORVAN_VERSION__ = "1.2\"3";)");
    ASSERT_NE(version, std::string::npos) << script;
    EXPECT_LT(version, script.find("(window, \"zorvanHost\""));
}

TEST(PageScript, TokenIsWrittenAsAnEscapedStringBeforeTheBridge) {
    PageScriptInputs in = inputs();
    // Holds a quote, a backslash and a newline, each of which would end or alter a JavaScript
    // string if written as it is.
    in.autoLoginToken = "to\"k\\en\n</script>";
    std::string script = composePageScript(in);
    // Access to localStorage can throw, for instance when storage is blocked; the try block lets
    // the script go on to the bridge.
    const std::size_t token = script.find(
        R"(try { localStorage.setItem("zorvan_token", "to\"k\\en\n</script>"); } catch (e) {})");
    ASSERT_NE(token, std::string::npos) << script;
    EXPECT_LT(script.find("__SERVER_URL__"), token);
    EXPECT_LT(token, script.find("(window, \"zorvanHost\""));
}

TEST(PageScript, EmptyTokenWritesNothing) {
    PageScriptInputs in = inputs();
    // An empty token counts as none, so the stored one is not overwritten with an empty string.
    in.autoLoginToken = "";
    EXPECT_EQ(composePageScript(in).find("zorvan_token"), std::string::npos);
}

TEST(PageScript, StringLiterals) {
    EXPECT_EQ(jsonStringLiteral("plain"), "\"plain\"");
    EXPECT_EQ(jsonStringLiteral("a\"b\\c"), R"("a\"b\\c")");
    EXPECT_EQ(jsonStringLiteral(std::string("\x01\t", 2)), R"("\u0001\t")");
    // 0xff occurs in no UTF-8 text; the three expected bytes are U+FFFD, the replacement
    // character.
    EXPECT_EQ(jsonStringLiteral("bad\xff"), "\"bad\xEF\xBF\xBD\"");  // replaced, not thrown
}

TEST(PageScript, TheEmbeddedBridgeIsAFunctionExpression) {
    std::string_view bridge = desktopBridgeSource();
    EXPECT_NE(bridge.find("(function (root, channel, hostKey)"), std::string_view::npos);
    // The composed script puts an argument list right after the source, so the source must end in
    // the closing bracket of the function; a semicolon there would cut the call off. Trailing
    // newlines do no harm and are skipped.
    EXPECT_EQ(bridge.substr(bridge.find_last_not_of("\n"), 1), ")");
}

}  // namespace
}  // namespace zorvan::host
