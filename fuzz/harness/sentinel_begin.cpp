// First object of the span whose globals every input starts from afresh
// (see snapshot.cpp): linked right before the layer's and plug-in's objects.
extern "C" {
__attribute__((used)) char fuzz_data_begin[16] = {1};
__attribute__((used)) char fuzz_bss_begin[16];
}
