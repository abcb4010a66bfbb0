#include <dlfcn.h>

#include "wyvex_private.h"

/* Flag 5 is lazy binding with global scope on the receiver; a null file name
 * gives the running firmware image, whose symbols are the ones we look for. */
void *TryResolve(const char *name)
{
	void *handle, *address;

	handle = dlopen(NULL, 5);
	if (!handle)
		return NULL;
	address = dlsym(handle, name);
	if (dlerror()) {
		dlclose(handle);
		return NULL;
	}
	dlclose(handle);
	return address;
}
