// Under ThreadSanitizer: libraries that synchronise in code TSan cannot see (JACK's lock-free ring
// buffers and client threads, FluidSynth's OpenMP workers) report races that are not ours.
extern "C" const char* __tsan_default_suppressions() {
  return "called_from_lib:libjack.so.0\n"
         "race:jack_ringbuffer_*\n"
         "called_from_lib:libgomp.so.1\n";
}
