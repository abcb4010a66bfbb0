#include "wyvex_private.h"

/* A journal that outlives its removal must not finish anything later: were
 * the owner to delete the file, it would bring the file back. So one that
 * cannot be removed is marked spent in its first bytes. */
int INIDropJournal(const char *name)
{
	TapFile *file;

	TAP_Hdd_Delete(name);
	if (!TAP_Hdd_Exist(name))
		return 1;
	file = TAP_Hdd_Fopen(name);
	if (file) {
		TAP_Hdd_Fwrite(INI_JOURNAL_SPENT, INI_JOURNAL_MAGIC_LENGTH, 1, file);
		TAP_Hdd_Fclose(file);
	}
	return 0;
}
