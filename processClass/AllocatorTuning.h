#pragma once

// Keeps freed heap memory mapped for reuse. Every shown frame allocates and
// frees display images of a few megabytes; with the C library's defaults those
// go back to the system on free and each new one pays a page fault per 4 KiB
// page, which on virtual machines costs more than drawing the image. Buffers
// of 32 MiB and more (ring, frame buffers) stay separate mappings, so their
// untouched pages still cost nothing. Call once at start-up, before the workers
// exist.
void tuneAllocatorForFrames();
