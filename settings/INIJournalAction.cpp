#include "wyvex_private.h"

/* The decision of the journal note in wyvex_private.h, in one place: what an open
 * or a save does for each state of the journal's place (rows) and of the
 * file's place (columns: missing, the start of the journal's text, the
 * text, another file, unreadable). Whatever cannot be read now is left as
 * it is: a later open decides once it can be read. */
#define R INIACTION_Read
#define F INIACTION_Finish
#define D INIACTION_Drop
#define X INIACTION_Refuse

static const signed char Actions[INIJOURNAL_STATES][INIFILE_STATES] = {
        /* No journal: the file is what it is. */
        {R, R, R, R, X},
        /* Empty, torn or spent: it holds nothing to finish, so it goes. */
        {D, D, D, D, X},
        /* Whole but not marked: the save stopped before it touched the
         * file, so the file there (or its absence) is the owner's and
         * stays; the save is undone. */
        {D, D, D, D, X},
        /* Marked: the save may have removed the file. Only it leaves the
         * file missing or holding the start of its text, so those are
         * finished; the text itself is done; any other file was there
         * before the save got so far, or came since, and stays. */
        {F, F, D, D, X},
        /* Cannot be read now: it may be marked, and the file beside it cut
         * short, so nothing is read. */
        {X, X, X, X, X},
        /* Not ours: never touched. The file beside it is read; a save
         * fails on its way, when its own journal finds the name taken. */
        {R, R, R, R, X},
};

#undef R
#undef F
#undef D
#undef X

int INIJournalAction(int journal, int file)
{
	if (journal < 0 || journal >= INIJOURNAL_STATES || file < 0 || file >= INIFILE_STATES)
		return INIACTION_Refuse;
	return Actions[journal][file];
}
