// A growing run of bytes on the program's heap, for files built in memory
// before they are written (PNG pictures, exported models, their JSON).
#pragma once
#include <cstdint>

struct ByteBuffer {
    uint8_t* data;     // mem_alloc block, or null while empty
    uint32_t size;     // bytes in use
    uint32_t capacity; // bytes in the block
};

// Appends count bytes (grows the block as needed; null data with count 0 is
// harmless).
void byte_buffer_append(ByteBuffer* buffer, const void* data, uint32_t count);
// Appends count copies of one byte.
void byte_buffer_fill(ByteBuffer* buffer, uint8_t value, uint32_t count);
// Appends a NUL-terminated text, without its NUL.
void byte_buffer_text(ByteBuffer* buffer, const char* text);
// Appends text formatted as printf does, without the NUL.
void byte_buffer_print(ByteBuffer* buffer, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Little-endian 32-bit word.
void byte_buffer_u32(ByteBuffer* buffer, uint32_t value);
// Releases the block; the buffer is empty again.
void byte_buffer_free(ByteBuffer* buffer);
