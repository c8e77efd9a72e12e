// A small GIF reader of the harness's own, independent of the writer: the
// screen, the global colour table, and every image's place and pixels, with
// the LZW code stream decoded as any GIF decoder does (codes least
// significant bit first, widths from 9 to 12 bits, ClearCode and
// EndOfInformation).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

// pixels holds width × height colour indices after a successful decode, because lzw refuses any
// other count.
struct GifImage {
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<uint8_t> pixels;
};

struct GifFile {
    int width = 0, height = 0;
    // Red, green and blue bytes in turn; stays empty in a fresh GifFile when the header announces
    // no global table.
    std::vector<uint8_t> colours;
    std::vector<GifImage> images;
};

class GifDecoder {
public:
    // Keeps a reference and not a copy, so the string must outlive the decoder.
    explicit GifDecoder(const std::string& bytes) : b_(bytes) {}

    // Empty on success, else what was wrong.
    std::string decode(GifFile* gif) {
        // 6 signature bytes and 7 of screen descriptor make 13, so the header reads below stay in
        // range. Images are appended to *gif, so pass a fresh one.
        if (b_.size() < 13 || b_.compare(0, 6, "GIF89a") != 0) return "no GIF89a header";
        at_ = 6;
        gif->width = u16();
        gif->height = u16();
        const uint8_t flags = u8();
        u8();
        u8();
        if (flags & 0x80) {
            // The low three flag bits give the table's size: 7 gives 3 << 8 = 768 bytes, which is
            // 256 colours.
            const size_t n = size_t(3) << ((flags & 7) + 1);
            if (at_ + n > b_.size()) return "short colour table";
            gif->colours.assign(b_.begin() + long(at_), b_.begin() + long(at_ + n));
            at_ += n;
        }
        for (;;) {
            if (at_ >= b_.size()) return "no trailer";
            const uint8_t kind = u8();
            if (kind == 0x3B) return at_ == b_.size() ? "" : "bytes after the trailer";
            if (kind == 0x21) {
                // The extension's label; its contents are skipped whatever the kind.
                u8();
                if (!skip_sub_blocks()) return "short extension";
                continue;
            }
            if (kind != 0x2C) return "unknown block";
            GifImage image;
            image.left = u16();
            image.top = u16();
            image.width = u16();
            image.height = u16();
            const uint8_t image_flags = u8();
            if (image_flags & 0xC0) return "a local colour table or interlacing";
            const uint8_t min_size = u8();
            if (min_size != 8) return "a minimum code size other than 8";
            std::string data;
            // The sub-blocks are joined before decoding because a code may straddle two of them.
            if (!read_sub_blocks(&data)) return "short image data";
            const std::string failure = lzw(data, size_t(image.width) * size_t(image.height), &image.pixels);
            if (!failure.empty()) return failure;
            gif->images.push_back(std::move(image));
        }
    }

private:
    // Past the end this gives 0 and leaves at_ alone, so a cut-short image descriptor is caught by
    // a later check, such as a minimum code size of 0.
    uint8_t u8() { return at_ < b_.size() ? uint8_t(b_[at_++]) : 0; }
    int u16() {
        // The low byte needs its own statement: the operands of | have no fixed order of
        // evaluation.
        const int lo = u8();
        return lo | u8() << 8;
    }
    bool skip_sub_blocks() {
        std::string ignored;
        return read_sub_blocks(&ignored);
    }
    bool read_sub_blocks(std::string* data) {
        for (;;) {
            if (at_ >= b_.size()) return false;
            const size_t n = u8();
            if (n == 0) return true;
            if (at_ + n > b_.size()) return false;
            data->append(b_, at_, n);
            at_ += n;
        }
    }

    // Each dictionary entry is a prefix code plus one suffix byte, with its string's first byte
    // kept in first. A string is rebuilt by walking the prefixes back to a code below 256.
    static std::string lzw(const std::string& data, size_t expected, std::vector<uint8_t>* out) {
        constexpr uint32_t clear = 256, end = 257;
        std::vector<uint16_t> prefix(4096);
        std::vector<uint8_t> suffix(4096), first(4096);
        for (uint32_t c = 0; c < 256; ++c) suffix[c] = first[c] = uint8_t(c);
        uint32_t width = 9, next = 258;
        int32_t previous = -1;
        uint64_t bits = 0;
        uint32_t count = 0;
        size_t at = 0;
        std::vector<uint8_t> stack;
        bool first_code = true;
        for (;;) {
            while (count < width) {
                if (at >= data.size()) return "the code stream ends without EndOfInformation";
                // New bytes go in above the bits still waiting. At most 11 wait when a byte is
                // added, so bits never overflows.
                bits |= uint64_t(uint8_t(data[at++])) << count;
                count += 8;
            }
            const uint32_t code = uint32_t(bits & ((1u << width) - 1));
            bits >>= width;
            count -= width;
            if (first_code && code != clear) return "the code stream does not start with a ClearCode";
            first_code = false;
            if (code == clear) {
                width = 9;
                next = 258;
                previous = -1;
                continue;
            }
            if (code == end) break;
            // The first code after a ClearCode has no predecessor to extend, so it must be a plain
            // byte and adds no entry.
            if (previous < 0) {
                if (code >= 256) return "a code before any string";
                out->push_back(uint8_t(code));
                previous = int32_t(code);
                continue;
            }
            uint32_t walk;
            uint8_t head;
            // A code equal to next names the entry this very step will add: the previous string
            // plus its own first byte. After ClearCode, 7, 258 the last code gives 7 7.
            if (code < next) {
                walk = code;
                head = first[code];
            } else if (code == next) {
                walk = uint32_t(previous);
                head = first[uint32_t(previous)];
            } else {
                return "a code beyond the dictionary";
            }
            stack.clear();
            // The stack is emptied in reverse, so the byte pushed first comes out last.
            if (code == next) stack.push_back(head);
            while (walk >= 258) {
                stack.push_back(suffix[walk]);
                walk = prefix[walk];
            }
            stack.push_back(uint8_t(walk));
            for (auto it = stack.rbegin(); it != stack.rend(); ++it) out->push_back(*it);
            if (out->size() > expected) return "more pixels than the image has";
            // A full dictionary stays as it is, with 12-bit codes, until a ClearCode.
            if (next < 4096) {
                prefix[next] = uint16_t(previous);
                suffix[next] = head;
                first[next] = first[uint32_t(previous)];
                ++next;
                // Adding entry 511 makes next 512, which 9 bits cannot hold, so the following code
                // is read with 10.
                if (next == (1u << width) && width < 12) ++width;
            }
            previous = int32_t(code);
        }
        if (out->size() != expected) return "fewer pixels than the image has";
        return "";
    }

    const std::string& b_;
    size_t at_ = 0;
};

} // namespace fuzz
