#include "accounts/account_rules.h"

#include <gtest/gtest.h>

#include "accounts/passwords.h"

namespace zorvan::server {

TEST(AccountRules, Names) {
    struct Case {
        const char* name;
        bool ok;
    };
    const Case cases[] = {
        {"ab", false},          {"abc", true},
        {"twelve_chars", true}, {"thirteen_char", false},
        {"a-b_c9", true},       {"Abc", false},  // stored lower case
        {"a b", false},         {"@adm", false},
        {"ada", false},         {"system", false},
        {"x'; drop", false},    {"\xe2\x9a\x99\xef\xb8\x8f", false},
    };
    for (const Case& c : cases) EXPECT_EQ(!nameProblem(c.name), c.ok) << c.name;
}

TEST(AccountRules, AddressesCannotCarryHeaders) {
    EXPECT_FALSE(emailProblem("ana@example.com"));
    for (const char* bad :
         {"ana", "@example.com", "ana@", "ana@example", "a@b@c.com",
          "ana@example.com\r\nBcc: x@y.z", "ana <a@b.com>", "a@.com", "a@b..com"}) {
        EXPECT_TRUE(emailProblem(bad)) << bad;
    }
}

TEST(Passwords, HashVerifyAndTokens) {
    ASSERT_TRUE(initialiseCrypto());
    const std::string hash = hashPassword("correct horse");
    EXPECT_TRUE(hash.starts_with("$argon2id$"));
    EXPECT_TRUE(verifyPassword(hash, "correct horse"));
    EXPECT_FALSE(verifyPassword(hash, "correct horsE"));
    EXPECT_FALSE(verifyPassword("", "x"));
    EXPECT_FALSE(verifyPassword("garbage", "x"));

    // A hash made at the minimum cost says so, and still verifies once the
    // server is back at the interactive cost.
    usePasswordCost(PasswordCost::Minimum);
    const std::string cheap = hashPassword("correct horse");
    usePasswordCost(PasswordCost::Interactive);
    EXPECT_TRUE(cheap.find("m=8,t=1") != std::string::npos) << cheap;
    EXPECT_TRUE(hash.find("m=65536,t=2") != std::string::npos) << hash;
    EXPECT_TRUE(verifyPassword(cheap, "correct horse"));
    EXPECT_FALSE(verifyPassword(cheap, "correct horsE"));

    const std::string a = randomToken(), b = randomToken();
    EXPECT_EQ(a.size(), 43u);
    EXPECT_NE(a, b);
    // SHA-256 of "abc"
    EXPECT_EQ(tokenHash("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace zorvan::server
