namespace mixer {
int MixerVersion() { return 1; }
}  // namespace mixer
