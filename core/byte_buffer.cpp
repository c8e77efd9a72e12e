#include "core/byte_buffer.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/memory.h"

namespace {

// Makes room for `more` bytes past the end, doubling the block.
void reserve(ByteBuffer* buffer, uint32_t more) {
    const uint64_t wanted = uint64_t(buffer->size) + more;
    if (wanted <= buffer->capacity) return;
    uint64_t capacity = buffer->capacity ? buffer->capacity : 256;
    while (capacity < wanted) capacity *= 2;
    if (capacity > 0xFFFFFFF0u) capacity = 0xFFFFFFF0u;
    auto* grown = static_cast<uint8_t*>(mem_alloc(uint32_t(capacity)));
    if (buffer->size) std::memcpy(grown, buffer->data, buffer->size);
    mem_free(buffer->data);
    buffer->data = grown;
    buffer->capacity = uint32_t(capacity);
}

} // namespace

void byte_buffer_append(ByteBuffer* buffer, const void* data, uint32_t count) {
    if (!count) return;
    reserve(buffer, count);
    std::memcpy(buffer->data + buffer->size, data, count);
    buffer->size += count;
}

void byte_buffer_fill(ByteBuffer* buffer, uint8_t value, uint32_t count) {
    if (!count) return;
    reserve(buffer, count);
    std::memset(buffer->data + buffer->size, value, count);
    buffer->size += count;
}

void byte_buffer_text(ByteBuffer* buffer, const char* text) {
    byte_buffer_append(buffer, text, uint32_t(std::strlen(text)));
}

void byte_buffer_print(ByteBuffer* buffer, const char* format, ...) {
    char small[256];
    va_list arguments;
    va_start(arguments, format);
    const int n = std::vsnprintf(small, sizeof small, format, arguments);
    va_end(arguments);
    if (n <= 0) return;
    if (size_t(n) < sizeof small) {
        byte_buffer_append(buffer, small, uint32_t(n));
        return;
    }
    // Longer texts are formatted straight into the block.
    reserve(buffer, uint32_t(n) + 1);
    va_start(arguments, format);
    std::vsnprintf(reinterpret_cast<char*>(buffer->data + buffer->size), size_t(n) + 1, format, arguments);
    va_end(arguments);
    buffer->size += uint32_t(n);
}

void byte_buffer_u32(ByteBuffer* buffer, uint32_t value) {
    const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    byte_buffer_append(buffer, bytes, 4);
}

void byte_buffer_free(ByteBuffer* buffer) {
    mem_free(buffer->data);
    *buffer = ByteBuffer{};
}
