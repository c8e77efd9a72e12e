// Reading back the GIF files TARN writes, two ways: through giflib, a
// reader of its own, and through a strict decoder here that also checks
// the code stream itself (a ClearCode first, the code widths a decoder
// expects, EndOfInformation, nothing but the padding code after it).
#pragma once
#include <gif_lib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct GifFrameRead {
    int left = 0, top = 0, width = 0, height = 0;
    int delay = -1;       // hundredths of a second; -1: no graphic control extension
    int transparent = -1; // the transparent index; -1: none
    int disposal = -1;
    bool interlaced = false;
    bool local_colours = false;
    std::vector<uint8_t> pixels;
};

struct GifRead {
    bool ok = false;
    std::string error;
    int width = 0, height = 0;
    int background = -1;
    std::vector<uint8_t> colours; // the global colour table, R G B per entry
    int loop_count = -1;          // from a NETSCAPE2.0 block; -1: none
    std::vector<GifFrameRead> frames;
};

inline GifRead read_gif_with_giflib(const std::string& path) {
    GifRead read;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (!gif) {
        read.error = std::string("open: ") + GifErrorString(error);
        return read;
    }
    if (DGifSlurp(gif) != GIF_OK) {
        read.error = std::string("slurp: ") + GifErrorString(gif->Error);
        DGifCloseFile(gif, &error);
        return read;
    }
    read.width = gif->SWidth;
    read.height = gif->SHeight;
    read.background = gif->SBackGroundColor;
    if (gif->SColorMap)
        for (int i = 0; i < gif->SColorMap->ColorCount; ++i) {
            const GifColorType& c = gif->SColorMap->Colors[i];
            read.colours.insert(read.colours.end(), {c.Red, c.Green, c.Blue});
        }
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        GifFrameRead frame;
        frame.left = image.ImageDesc.Left;
        frame.top = image.ImageDesc.Top;
        frame.width = image.ImageDesc.Width;
        frame.height = image.ImageDesc.Height;
        frame.interlaced = image.ImageDesc.Interlace;
        frame.local_colours = image.ImageDesc.ColorMap != nullptr;
        frame.pixels.assign(image.RasterBits, image.RasterBits + size_t(frame.width) * frame.height);
        GraphicsControlBlock gcb;
        if (DGifSavedExtensionToGCB(gif, i, &gcb) == GIF_OK) {
            frame.delay = gcb.DelayTime;
            frame.transparent = gcb.TransparentColor;
            frame.disposal = gcb.DisposalMode;
        }
        for (int b = 0; b + 1 < image.ExtensionBlockCount; ++b) {
            const ExtensionBlock& app = image.ExtensionBlocks[b];
            const ExtensionBlock& data = image.ExtensionBlocks[b + 1];
            if (app.Function == APPLICATION_EXT_FUNC_CODE && app.ByteCount == 11 &&
                std::memcmp(app.Bytes, "NETSCAPE2.0", 11) == 0 && data.Function == CONTINUE_EXT_FUNC_CODE &&
                data.ByteCount == 3 && data.Bytes[0] == 1)
                read.loop_count = data.Bytes[1] | data.Bytes[2] << 8;
        }
        read.frames.push_back(std::move(frame));
    }
    DGifCloseFile(gif, &error);
    read.ok = true;
    return read;
}

// ---------------------------------------------------------------------------
// The strict decoder, for one frame's image data (from the LZW minimum code
// size byte to the block terminator).

struct LzwStream {
    bool ok = false;
    std::string error;
    std::vector<uint8_t> pixels;
    std::vector<std::pair<uint32_t, uint32_t>> codes; // (code, width) in order
    size_t block_count = 0;
    std::vector<uint8_t> block_lengths;
    size_t end = 0; // offset just past the block terminator
};

// Decodes image data starting at `at` in `file` (the minimum code size
// byte). Fails on anything a careful decoder would refuse.
inline LzwStream decode_lzw(const std::string& file, size_t at, size_t pixel_count) {
    LzwStream s;
    auto fail = [&](const std::string& why) {
        s.error = why;
        return s;
    };
    if (at >= file.size() || uint8_t(file[at]) != 8) return fail("minimum code size is not 8");
    ++at;
    std::vector<uint8_t> data;
    for (;;) {
        if (at >= file.size()) return fail("data run past the end of the file");
        const uint8_t length = uint8_t(file[at++]);
        if (length == 0) break;
        if (at + length > file.size()) return fail("sub-block past the end of the file");
        s.block_lengths.push_back(length);
        data.insert(data.end(), file.begin() + long(at), file.begin() + long(at + length));
        at += length;
    }
    s.end = at;
    s.block_count = s.block_lengths.size();

    size_t bit = 0;
    auto read_code = [&](uint32_t width, uint32_t* code) {
        if (bit + width > data.size() * 8) return false;
        uint32_t v = 0;
        for (uint32_t i = 0; i < width; ++i, ++bit)
            v |= uint32_t((data[bit / 8] >> (bit % 8)) & 1) << i;
        *code = v;
        return true;
    };
    // Entry c >= 258 is the string of prefix[c] followed by suffix[c].
    std::vector<uint32_t> prefix(4096);
    std::vector<uint8_t> suffix(4096);
    auto string_of = [&](uint32_t code, std::vector<uint8_t>* out) {
        out->clear();
        uint32_t c = code;
        for (; c >= 258; c = prefix[c]) out->push_back(suffix[c]);
        out->push_back(uint8_t(c));
        std::reverse(out->begin(), out->end());
    };
    uint32_t width = 9, next = 258;
    int32_t previous = -1;
    bool seen_clear = false;
    std::vector<uint8_t> out;
    for (;;) {
        uint32_t code;
        if (!read_code(width, &code)) return fail("no EndOfInformation");
        s.codes.emplace_back(code, width);
        if (code == 256) {
            seen_clear = true;
            width = 9;
            next = 258;
            previous = -1;
            continue;
        }
        if (!seen_clear) return fail("the first code is not a ClearCode");
        if (code == 257) break;
        if (previous < 0) {
            if (code > 255) return fail("the code after a ClearCode is not a pixel");
            out.assign(1, uint8_t(code));
        } else if (code < next && (code < 256 || code >= 258)) {
            string_of(code, &out);
        } else if (code == next) {
            string_of(uint32_t(previous), &out);
            out.push_back(out.front());
        } else {
            return fail("code " + std::to_string(code) + " is not defined yet");
        }
        if (previous >= 0 && next < 4096) {
            prefix[next] = uint32_t(previous);
            suffix[next] = out.front();
            ++next;
            if (next == (1u << width) && width < 12) ++width;
        }
        s.pixels.insert(s.pixels.end(), out.begin(), out.end());
        previous = int32_t(code);
    }
    // What follows EndOfInformation is the padding code 0 at the same width,
    // cut to the last whole byte.
    if (data.size() * 8 - bit > width) return fail("more than a padding code after EndOfInformation");
    while (bit < data.size() * 8) {
        if ((data[bit / 8] >> (bit % 8)) & 1) return fail("bits after EndOfInformation are not 0");
        ++bit;
    }
    if (s.pixels.size() != pixel_count)
        return fail("decoded " + std::to_string(s.pixels.size()) + " pixels, not " + std::to_string(pixel_count));
    s.ok = true;
    return s;
}
