#include "options.h"

#include <gtest/gtest.h>

#include "store/store.h"

namespace zorvan::server {

TEST(Options, DefaultsAndOverrides) {
    ParsedCommandLine parsed = parseCommandLine({}, {{"HOME", "/home/ana"}});
    ASSERT_TRUE(parsed.options);
    EXPECT_EQ(parsed.options->listenPort, 8787);
    EXPECT_EQ(parsed.options->dataDir, "/home/ana/.local/share/zorvan-server");
    EXPECT_FALSE(parsed.options->requireVerification);
    EXPECT_EQ(parsed.options->passwordCost, PasswordCost::Interactive);
    EXPECT_EQ(parsed.options->maxSocketsPerAddress, 20);

    parsed = parseCommandLine({"--listen", "0.0.0.0:0", "--smtp", "smtps://mail.example:465",
                               "--limit", "login-ip=5/10", "--allow-origin", "https://A.example",
                               "--password-cost", "minimum", "--max-sockets-per-address", "3"},
                              {{"XDG_DATA_HOME", "/xdg"}});
    ASSERT_TRUE(parsed.options) << parsed.error;
    EXPECT_EQ(parsed.options->dataDir, "/xdg/zorvan-server");
    EXPECT_EQ(parsed.options->listenPort, 0);
    EXPECT_TRUE(parsed.options->requireVerification);  // mail can go out
    EXPECT_EQ(parsed.options->limits.at("login-ip").count, 5);
    EXPECT_EQ(parsed.options->allowedOrigins.back(), "https://a.example");
    EXPECT_EQ(parsed.options->passwordCost, PasswordCost::Minimum);
    EXPECT_EQ(parsed.options->maxSocketsPerAddress, 3);
}

TEST(Options, MistakesAreNamed) {
    const std::vector<std::vector<std::string>> bad = {{"--listen", "nohost"},
                                                       {"--listen", "h:70000"},
                                                       {"--limit", "nope=1/1"},
                                                       {"--limit", "login-ip=0/5"},
                                                       {"--smtp", "http://x"},
                                                       {"--bogus"},
                                                       {"--data"},
                                                       {"--require-verification", "maybe"},
                                                       {"--public-origin", "ftp://x"},
                                                       {"--password-cost", "cheap"},
                                                       {"--password-cost"},
                                                       {"--max-sockets-per-address"},
                                                       {"--max-sockets-per-address", "0"},
                                                       {"--max-sockets-per-address", "-1"},
                                                       {"--max-sockets-per-address", "5x"}};
    for (const auto& args : bad) {
        ParsedCommandLine parsed = parseCommandLine(args, {{"HOME", "/h"}});
        EXPECT_FALSE(parsed.options) << args[0] << (args.size() > 1 ? " " + args[1] : "");
        EXPECT_FALSE(parsed.error.empty());
    }
}

TEST(DbUrl, PostgresKeywordsAreQuoted) {
    std::string error;
    auto target = parseDbUrl("postgresql://zorvan:s%27cret@127.0.0.1:5432/games?sslmode=require",
                             "/d", error);
    ASSERT_TRUE(target) << error;
    EXPECT_TRUE(target->postgres);
    EXPECT_EQ(target->connect,
              "host='127.0.0.1' port='5432' dbname='games' user='zorvan' password='s\\'cret' "
              "sslmode='require'");
    EXPECT_EQ(target->display.find("cret"), std::string::npos);
    EXPECT_FALSE(parseDbUrl("postgresql://h/db?x y=1", "/d", error));
    EXPECT_FALSE(parseDbUrl("mysql://h/db", "/d", error));
    auto lite = parseDbUrl("", "/data", error);
    ASSERT_TRUE(lite);
    EXPECT_EQ(lite->connect, "db=/data/zorvan.db timeout=10");
}

}  // namespace zorvan::server
