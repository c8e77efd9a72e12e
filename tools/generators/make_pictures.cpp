// Turns the interface's built-in pictures, one text file each under
// gui/pictures/, into a C++ source file holding their bytes. The build runs
// it (see CMakeLists.txt); by hand:
//
//   make_pictures OUT.cpp gui/pictures/*.txt
//
// A picture file, for example gui/pictures/close.txt:
//
//   # The close button of a window's title bar: a black cross.
//   size 10 10
//   colour . 255 transparent
//   colour K 0   black
//   pixels
//   KK......KK
//   ...
//
// Lines before "pixels": comments (starting with #), blank lines,
// "size WIDTH HEIGHT", one "colour CHARACTER INDEX [words]" per character
// used in the grid (the words say what it is for, for the reader), and for a
// pointer shape "hot spot X Y". After "pixels" come exactly HEIGHT rows of
// exactly WIDTH characters; only blank lines may follow them. Pointer shapes
// are the files named pointer_*.txt, and only they carry a hot spot.
//
// The file's name (without .txt) names the picture: picture_NAME in the
// program, and for a pointer shape pointer_shape_ followed by the name
// without its "pointer_". Anything malformed stops the generator with
// FILE:LINE: and what is wrong, and no output is written.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int largest_side = 256;
const std::string pointer_prefix = "pointer_";

struct Picture {
    std::string name;
    std::string file;
    int width = 0;
    int height = 0;
    bool has_hot_spot = false;
    int hot_x = 0;
    int hot_y = 0;
    std::vector<uint8_t> pixels;
};

// A refusal: the file and line to blame and what is wrong there.
struct Refusal {
    std::string text;
};

// Line 0: a fault of the whole file (its name, a second picture of a name).
[[noreturn]] void refuse(const std::string& file, int line, const std::string& text) {
    std::string where = file;
    if (line > 0) where.append(":").append(std::to_string(line));
    throw Refusal{where.append(": ").append(text)};
}

std::string base_name(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool is_identifier(const std::string& name) {
    if (name.empty() || !(name[0] >= 'a' && name[0] <= 'z')) return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

// A whole decimal number within [low, high], nothing else.
bool parse_number(const std::string& word, int low, int high, int* value) {
    if (word.empty() || word.size() > 4) return false;
    int n = 0;
    for (char c : word) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + (c - '0');
    }
    if (n < low || n > high) return false;
    *value = n;
    return true;
}

std::vector<std::string> words_of(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

/*
================
read_picture

Reads one picture file; a Refusal names the line of the first fault.
================
*/
Picture read_picture(const std::string& path) {
    Picture p;
    p.file = path;
    std::string name = base_name(path);
    if (name.size() < 5 || name.compare(name.size() - 4, 4, ".txt") != 0)
        refuse(path, 0, "a picture file's name ends in .txt");
    p.name = name.substr(0, name.size() - 4);
    if (!is_identifier(p.name))
        refuse(path, 0, "the name \"" + p.name + "\" must be lower-case letters, digits and _, starting with a letter");
    const bool is_pointer = p.name.rfind(pointer_prefix, 0) == 0;
    if (is_pointer && p.name.size() == pointer_prefix.size()) refuse(path, 0, "a pointer shape needs a name after pointer_");

    std::ifstream in(path, std::ios::binary);
    if (!in) refuse(path, 0, "cannot be read");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }

    int colour_of[256];
    std::fill(std::begin(colour_of), std::end(colour_of), -1);
    bool have_size = false;
    int hot_line = 0;
    size_t at = 0;
    // The header, up to "pixels".
    for (;; ++at) {
        if (at == lines.size()) refuse(path, int(lines.size()), "no \"pixels\" line");
        const int number = int(at) + 1;
        const std::string& line = lines[at];
        const std::vector<std::string> w = words_of(line);
        if (w.empty() || w[0][0] == '#') continue;
        if (w[0] == "pixels") {
            if (w.size() != 1) refuse(path, number, "nothing may follow \"pixels\" on its line");
            if (!have_size) refuse(path, number, "\"pixels\" before \"size\"");
            ++at;
            break;
        }
        if (w[0] == "size") {
            if (have_size) refuse(path, number, "a second \"size\"");
            if (w.size() != 3 || !parse_number(w[1], 1, largest_side, &p.width) ||
                !parse_number(w[2], 1, largest_side, &p.height))
                refuse(path, number, "\"size WIDTH HEIGHT\" takes two numbers from 1 to " + std::to_string(largest_side));
            have_size = true;
        } else if (w[0] == "hot" && w.size() >= 2 && w[1] == "spot") {
            if (p.has_hot_spot) refuse(path, number, "a second \"hot spot\"");
            if (!is_pointer) refuse(path, number, "only pointer shapes (pointer_*.txt) have a hot spot");
            if (w.size() != 4 || !parse_number(w[2], 0, largest_side - 1, &p.hot_x) ||
                !parse_number(w[3], 0, largest_side - 1, &p.hot_y))
                refuse(path, number, "\"hot spot X Y\" takes two numbers");
            p.has_hot_spot = true;
            hot_line = number;
        } else if (w[0] == "colour") {
            int index = 0;
            if (w.size() < 3 || w[1].size() != 1 || !parse_number(w[2], 0, 255, &index))
                refuse(path, number, "\"colour CHARACTER INDEX [words]\" takes one character and an index from 0 to 255");
            const unsigned char c = static_cast<unsigned char>(w[1][0]);
            if (c < 0x21 || c > 0x7E) refuse(path, number, "a colour character is a visible ASCII character");
            if (colour_of[c] >= 0) refuse(path, number, std::string("'") + char(c) + "' has a colour already");
            colour_of[c] = index;
        } else {
            refuse(path, number, "unknown line \"" + line + "\" (expected size, colour, hot spot or pixels)");
        }
    }
    if (is_pointer && !p.has_hot_spot) refuse(path, int(at), "a pointer shape needs a \"hot spot X Y\" line");
    if (p.has_hot_spot && (p.hot_x >= p.width || p.hot_y >= p.height))
        refuse(path, hot_line, "the hot spot lies outside the " + std::to_string(p.width) + " x " +
                                   std::to_string(p.height) + " picture");

    // The grid.
    p.pixels.reserve(size_t(p.width) * size_t(p.height));
    int rows = 0;
    for (; at < lines.size(); ++at) {
        const int number = int(at) + 1;
        const std::string& row = lines[at];
        if (rows == p.height) {
            if (row.find_first_not_of(" \t") != std::string::npos)
                refuse(path, number, "more rows than the height " + std::to_string(p.height));
            continue;
        }
        if (int(row.size()) != p.width)
            refuse(path, number, "row " + std::to_string(rows + 1) + " is " + std::to_string(row.size()) +
                                     " characters wide, the size says " + std::to_string(p.width));
        for (size_t x = 0; x < row.size(); ++x) {
            const unsigned char c = static_cast<unsigned char>(row[x]);
            if (colour_of[c] < 0) {
                std::string shown = c >= 0x20 && c < 0x7F ? std::string("'") + char(c) + "'" : "character " + std::to_string(c);
                refuse(path, number, "row " + std::to_string(rows + 1) + ", column " + std::to_string(x + 1) + ": " +
                                         shown + " has no colour line");
            }
            p.pixels.push_back(uint8_t(colour_of[c]));
        }
        ++rows;
    }
    if (rows < p.height)
        refuse(path, int(lines.size()), "the file ends after " + std::to_string(rows) + " rows, the size says " +
                                            std::to_string(p.height));
    return p;
}

std::string pixel_array(const Picture& p) {
    std::string out;
    for (int y = 0; y < p.height; ++y) {
        out += "   ";
        for (int x = 0; x < p.width; ++x) {
            out += ' ';
            out += std::to_string(p.pixels[size_t(y * p.width + x)]);
            out += ',';
        }
        out += "\n";
    }
    return out;
}

std::string generate(const std::vector<Picture>& pictures) {
    std::string out =
        "// Generated by tools/generators/make_pictures.cpp from gui/pictures/*.txt; do not edit.\n"
        "#include \"gui/pictures.h\"\n"
        "#include \"gui/pictures_data.h\"\n\n"
        "namespace {\n\n";
    for (const Picture& p : pictures) {
        out += "// " + p.name + ": " + std::to_string(p.width) + " x " + std::to_string(p.height) + "\n";
        out += "const uint8_t " + p.name + "_pixels[" + std::to_string(p.width * p.height) + "] = {\n";
        out += pixel_array(p) + "};\n\n";
    }
    out += "} // namespace\n\n";
    for (const Picture& p : pictures) out += "Image* picture_" + p.name + " = nullptr;\n";
    out += "\nconst PictureEntry picture_table[] = {\n";
    for (const Picture& p : pictures) out += "    {\"" + p.name + "\", &picture_" + p.name + "},\n";
    out += "};\nconst int picture_count = " + std::to_string(pictures.size()) + ";\n\n";
    out += "const PictureSource picture_sources[] = {\n";
    for (const Picture& p : pictures)
        out += "    {" + std::to_string(p.width) + ", " + std::to_string(p.height) + ", " + p.name + "_pixels},\n";
    out += "};\n\n";
    int shapes = 0;
    for (const Picture& p : pictures)
        if (p.has_hot_spot) out += "PointerShape pointer_shape_" + p.name.substr(pointer_prefix.size()) + "{};\n";
    out += "\nconst PointerShapeSource pointer_shape_sources[] = {\n";
    for (const Picture& p : pictures) {
        if (!p.has_hot_spot) continue;
        out += "    {\"" + p.name.substr(pointer_prefix.size()) + "\", &pointer_shape_" +
               p.name.substr(pointer_prefix.size()) + ", &picture_" + p.name + ", " + std::to_string(p.hot_x) + ", " +
               std::to_string(p.hot_y) + "},\n";
        ++shapes;
    }
    if (!shapes) out += "    {nullptr, nullptr, nullptr, 0, 0},\n";
    out += "};\nconst int pointer_shape_count = " + std::to_string(shapes) + ";\n";
    return out;
}

// Writes beside the target and renames, so a failed run never leaves half a
// file for the build to compile.
bool write_through_temporary(const std::string& path, const std::string& text) {
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out << text;
        out.flush();
        if (!out) {
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: make_pictures OUT.cpp PICTURE.txt...\n", stderr);
        return 1;
    }
    std::vector<Picture> pictures;
    try {
        for (int i = 2; i < argc; ++i) pictures.push_back(read_picture(argv[i]));
        std::sort(pictures.begin(), pictures.end(),
                  [](const Picture& a, const Picture& b) { return a.name < b.name; });
        for (size_t i = 1; i < pictures.size(); ++i)
            if (pictures[i].name == pictures[i - 1].name)
                refuse(pictures[i].file, 0, "a second picture named " + pictures[i].name + " (also " +
                                                pictures[i - 1].file + ")");
    } catch (const Refusal& r) {
        std::fprintf(stderr, "make_pictures: %s\n", r.text.c_str());
        return 1;
    }
    if (!write_through_temporary(argv[1], generate(pictures))) {
        std::fprintf(stderr, "make_pictures: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
