/* Link-time stand-in for the receiver's dynamic-linker library, soname libdl.so.0: the
 * plug-in finds firmware objects by symbol name with these four. Never loaded. */
static void nothing(void)
{
}

void dlopen(void) __attribute__((alias("nothing")));
void dlsym(void) __attribute__((alias("nothing")));
void dlerror(void) __attribute__((alias("nothing")));
void dlclose(void) __attribute__((alias("nothing")));
