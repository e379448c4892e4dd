#pragma once

// Keeps freed heap memory mapped for reuse. Every shown frame allocates and
// frees display images of a few megabytes; with the C library's defaults those
// go back to the system on free and each new one pays a page fault per 4 KiB
// page, which on virtual machines costs more than drawing the image. Buffers
// of 32 MiB and more (ring, frame buffers) stay separate mappings, so their
// untouched pages still cost nothing. The heaps are few (one per core, not
// eight), because each keeps what its threads' largest burst left free. Call
// once at start-up, before the workers exist.
void tuneAllocatorForFrames();

// Gives the heaps' free pages back to the system: after a one-off burst (the
// maps and canvases of a new geometry replacing the old ones) rather than per
// frame, since the next frames fault back in what they reuse.
void releaseFreedMemory();
