#pragma once

namespace korvel {

// Keeps the memory of decoded pictures for the next file instead of handing it back to the
// system after each one. Called once, first thing in main.
void reuse_freed_memory();

} // namespace korvel
