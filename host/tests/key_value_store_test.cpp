/*
 * Checks that a store's values outlive it in its JSON file, and that a file it cannot use counts
 * as empty yet can still be written over.
 */
#include "app/key_value_store.h"

#include <gtest/gtest.h>

#include <fstream>

#include "temp_folder.h"

namespace zorvan::host {
namespace {

using testing::TempFolder;

TEST(KeyValueStore, KeepsValuesAcrossRuns) {
    TempFolder temp;
    // The "host" folder does not exist yet, so the store has to create it.
    const auto file = temp.path() / "host" / "store.json";
    {
        KeyValueStore store(file);
        store.set("volume", 0.5);
        store.set("gone", "soon");
        store.erase("gone");
    }
    KeyValueStore again(file);
    EXPECT_EQ(again.get("volume"), nlohmann::json(0.5));
    EXPECT_FALSE(again.get("gone"));
}

TEST(KeyValueStore, ADamagedFileStartsEmpty) {
    TempFolder temp;
    const auto file = temp.path() / "store.json";
    // Broken in three ways: JSON cut off midway, valid JSON that is an array instead of an object,
    // and bytes that are not UTF-8.
    for (const char* text : {"{\"a\":", "[1,2]", "\xff\xfe"}) {
        std::ofstream(file) << text;
        KeyValueStore store(file);
        EXPECT_FALSE(store.get("a")) << text;
        store.set("a", 1);
        // The first store is still open here, so set() must have written the file before it
        // returned.
        EXPECT_EQ(KeyValueStore(file).get("a"), nlohmann::json(1)) << text;
    }
}

}  // namespace
}  // namespace zorvan::host
