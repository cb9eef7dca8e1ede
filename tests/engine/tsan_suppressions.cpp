// Under ThreadSanitizer: JACK synchronises its lock-free ring buffers and client threads in code
// TSan cannot see, so it reports races inside libjack that are not ours. libpulse (the built-in
// synthesizer's pulseaudio driver, the PipeWire tests' capture) hands its objects to its own
// mainloop thread the same way.
extern "C" const char* __tsan_default_suppressions() {
  return "race:libjack.so.0\n"
         "race:jack_ringbuffer_*\n"
         "race:libpulse.so.0\n"
         "race:libpulsecommon-*.so\n";
}
