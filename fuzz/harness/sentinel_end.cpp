// Last object of the span whose globals every input starts from afresh
// (see snapshot.cpp): linked right after the layer's and plug-in's objects.
extern "C" {
__attribute__((used)) char fuzz_data_end[16] = {1};
__attribute__((used)) char fuzz_bss_end[16];
}
