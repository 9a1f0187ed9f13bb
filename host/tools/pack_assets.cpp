// Build tool: packs every file under the page folder into the program.
//   zorvan-pack-assets WEB_DIR OUT_DIR
// Compresses each file with brotli into OUT_DIR/blobs (reusing a blob while
// its source is unchanged) and writes OUT_DIR/embedded_assets.cpp, which
// includes the blobs with .incbin and lists them in the asset table. The
// source is rewritten only when it would change, so an unchanged page folder
// rebuilds nothing.
#include <brotli/encode.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct PackedFile {
    std::string key;  // path under the page folder, forward slashes
    fs::path blob;
    std::string stamp;
    std::size_t compressedSize = 0;
    std::size_t size = 0;
};

std::uint64_t fnv1a(const std::string& text) {
    std::uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

std::string hex(std::uint64_t value) {
    std::ostringstream out;
    out << std::hex << value;
    return out.str();
}

bool readFile(const fs::path& file, std::string& bytes) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    bytes = text.str();
    return !in.bad();
}

bool writeFile(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
    return static_cast<bool>(out.flush());
}

// Text and code shrink a lot more at the top quality; recorded sound and
// images barely do, and the top quality would cost most of the build.
int qualityFor(const fs::path& file) {
    const std::string ext = file.extension().string();
    return ext == ".wav" || ext == ".png" || ext == ".jpg" || ext == ".webp" || ext == ".woff2"
               ? 5
               : BROTLI_MAX_QUALITY;
}

bool compress(const std::string& input, int quality, std::string& output) {
    std::size_t size = BrotliEncoderMaxCompressedSize(input.size());
    if (size == 0) size = input.size() + 1024;
    output.resize(size);
    if (!BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, input.size(),
                               reinterpret_cast<const std::uint8_t*>(input.data()), &size,
                               reinterpret_cast<std::uint8_t*>(output.data()))) {
        return false;
    }
    output.resize(size);
    return true;
}

// A C++ string literal (also valid inside an assembler string).
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7F) {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\%03o", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

bool isHidden(const fs::path& relative) {
    for (const fs::path& part : relative) {
        if (!part.empty() && part.string().front() == '.') return true;
    }
    return false;
}

bool pack(const fs::path& web, const fs::path& blobs, std::vector<PackedFile>& packed) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(web)) {
        if (!entry.is_regular_file()) continue;
        const fs::path relative = fs::relative(entry.path(), web);
        if (!isHidden(relative)) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());

    for (const fs::path& file : files) {
        PackedFile item;
        item.key = fs::relative(file, web).generic_string();
        item.blob = blobs / (hex(fnv1a(item.key)) + ".br");
        item.stamp = std::to_string(fs::file_size(file)) + ":" +
                     std::to_string(fs::last_write_time(file).time_since_epoch().count());
        const fs::path stampFile = fs::path(item.blob).concat(".stamp");

        std::string content;
        if (!readFile(file, content)) {
            std::cerr << "zorvan-pack-assets: cannot read " << file << "\n";
            return false;
        }
        item.size = content.size();
        std::string previousStamp;
        if (!fs::exists(item.blob) || !readFile(stampFile, previousStamp) ||
            previousStamp != item.stamp) {
            std::string compressed;
            if (!compress(content, qualityFor(file), compressed) ||
                !writeFile(item.blob, compressed) || !writeFile(stampFile, item.stamp)) {
                std::cerr << "zorvan-pack-assets: cannot pack " << file << "\n";
                return false;
            }
        }
        item.compressedSize = fs::file_size(item.blob);
        packed.push_back(std::move(item));
    }
    return true;
}

std::string tableSource(const std::vector<PackedFile>& packed) {
    std::ostringstream out;
    out << "// Generated by zorvan-pack-assets from the page folder; do not edit.\n";
    out << "#include \"app/asset_table.h\"\n\n";
    // the stamps change this text whenever a blob changes, which rebuilds it
    for (const PackedFile& item : packed)
        out << "// " << item.stamp << " " << quoted(item.key) << "\n";
    if (packed.empty()) {
        out << "\nnamespace zorvan::host {\n"
            << "const EmbeddedAsset* embeddedAssets() { return nullptr; }\n"
            << "std::size_t embeddedAssetCount() { return 0; }\n"
            << "}  // namespace zorvan::host\n";
        return out.str();
    }
    out << "\nasm(\".section .rodata.zorvan_assets,\\\"a\\\"\\n\"\n";
    for (std::size_t i = 0; i < packed.size(); ++i) {
        const std::string name = "zorvan_asset_" + std::to_string(i);
        out << "    \".balign 16\\n.globl " << name << "\\n.hidden " << name << "\\n"
            << name << ":\\n\"\n";
        out << "    \".incbin \" " << quoted(quoted(fs::absolute(packed[i].blob).string()))
            << " \"\\n\"\n";
    }
    out << "    \".previous\\n\");\n\n";
    for (std::size_t i = 0; i < packed.size(); ++i) {
        out << "extern \"C\" __attribute__((visibility(\"hidden\"))) const unsigned char "
               "zorvan_asset_"
            << i << "[];\n";
    }
    out << "\nnamespace zorvan::host {\nnamespace {\n\nconst EmbeddedAsset kAssets[] = {\n";
    for (std::size_t i = 0; i < packed.size(); ++i) {
        out << "    {" << quoted(packed[i].key) << ", zorvan_asset_" << i << ", "
            << packed[i].compressedSize << ", " << packed[i].size << "},\n";
    }
    out << "};\n\n}  // namespace\n\n"
        << "const EmbeddedAsset* embeddedAssets() { return kAssets; }\n"
        << "std::size_t embeddedAssetCount() { return " << packed.size() << "; }\n\n"
        << "}  // namespace zorvan::host\n";
    return out.str();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: zorvan-pack-assets WEB_DIR OUT_DIR\n";
        return 2;
    }
    const fs::path web = argv[1];
    const fs::path out = argv[2];
    const fs::path blobs = out / "blobs";
    std::error_code failure;
    fs::create_directories(blobs, failure);
    if (failure || !fs::is_directory(web)) {
        std::cerr << "zorvan-pack-assets: cannot use " << web << " or " << out << "\n";
        return 1;
    }
    std::vector<PackedFile> packed;
    if (!pack(web, blobs, packed)) return 1;

    // drop blobs of files that are gone
    std::set<fs::path> kept;
    for (const PackedFile& item : packed) {
        kept.insert(item.blob);
        kept.insert(fs::path(item.blob).concat(".stamp"));
    }
    for (const auto& entry : fs::directory_iterator(blobs)) {
        if (!kept.count(entry.path())) fs::remove(entry.path(), failure);
    }

    const fs::path source = out / "embedded_assets.cpp";
    const std::string text = tableSource(packed);
    std::string previous;
    if (readFile(source, previous) && previous == text) return 0;
    if (!writeFile(source, text)) {
        std::cerr << "zorvan-pack-assets: cannot write " << source << "\n";
        return 1;
    }
    return 0;
}
