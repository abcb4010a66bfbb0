// The firmware's name cleaner of a UTF-8 firmware: bytes of the text that do
// not form a valid UTF-8 sequence become '?'. The plug-in only tests that the
// function is there.
namespace
{

int sequenceLength(const unsigned char *s)
{
	unsigned char c = s[0];
	int n = c < 0x80                 ? 1
	        : c >= 0xC2 && c <= 0xDF ? 2
	        : c >= 0xE0 && c <= 0xEF ? 3
	        : c >= 0xF0 && c <= 0xF4 ? 4
	                                 : 0;
	for (int i = 1; i < n; i++)
		if ((s[i] & 0xC0) != 0x80)
			return 0;
	return n;
}

} // namespace

void Appl_ConvertToValidUTF8Str(unsigned char *text, int flags)
{
	(void)flags;
	if (!text)
		return;
	while (*text) {
		int n = sequenceLength(text);
		if (n == 0) {
			*text++ = '?';
			continue;
		}
		text += n;
	}
}
