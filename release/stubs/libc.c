/* Link-time stand-in for the receiver's C library, soname libc.so.0. The plug-in is linked
 * against it only so that it records libc.so.0 as needed, with no symbol versions; it is never
 * loaded, so the bodies do nothing. It names exactly the C library functions the plug-in may
 * call: string functions, sscanf, vsnprintf, and open, write and close for the debug console. */
static void nothing(void)
{
}

void memchr(void) __attribute__((alias("nothing")));
void memcmp(void) __attribute__((alias("nothing")));
void memcpy(void) __attribute__((alias("nothing")));
void memmove(void) __attribute__((alias("nothing")));
void memset(void) __attribute__((alias("nothing")));
void strcasecmp(void) __attribute__((alias("nothing")));
void strcat(void) __attribute__((alias("nothing")));
void strchr(void) __attribute__((alias("nothing")));
void strcmp(void) __attribute__((alias("nothing")));
void strcpy(void) __attribute__((alias("nothing")));
void strcspn(void) __attribute__((alias("nothing")));
void strlen(void) __attribute__((alias("nothing")));
void strncasecmp(void) __attribute__((alias("nothing")));
void strncat(void) __attribute__((alias("nothing")));
void strncmp(void) __attribute__((alias("nothing")));
void strncpy(void) __attribute__((alias("nothing")));
void strpbrk(void) __attribute__((alias("nothing")));
void strrchr(void) __attribute__((alias("nothing")));
void strspn(void) __attribute__((alias("nothing")));
void strstr(void) __attribute__((alias("nothing")));
void sscanf(void) __attribute__((alias("nothing")));
void vsnprintf(void) __attribute__((alias("nothing")));
void open(void) __attribute__((alias("nothing")));
void write(void) __attribute__((alias("nothing")));
void close(void) __attribute__((alias("nothing")));
