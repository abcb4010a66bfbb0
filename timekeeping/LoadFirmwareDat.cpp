#include "wyvex_private.h"

/* The file image, kept whole for the program's life once it passed the
 * checks; FirmwareDatReadOk remembers whether the one read delivered it. */
byte *FirmwareDatImage = NULL;
dword FirmwareDatLength = 0;
int FirmwareDatReadOk = 0;

static dword Read32(const byte *p)
{
	return (dword)p[0] | (dword)p[1] << 8 | (dword)p[2] << 16 | (dword)p[3] << 24;
}

static int ReadImage(void)
{
	TapFile *file;
	dword length;

	if (!INILocateFile("FirmwareTMS.dat", NULL))
		return 0;
	file = TAP_Hdd_Fopen("FirmwareTMS.dat");
	if (!file)
		return 0;
	length = TAP_Hdd_Flen(file);
	/* Not even a header: nothing to keep, and no zero-byte allocation. */
	if (length < FIRMWARE_DAT_HEADER_SIZE) {
		TAP_Hdd_Fclose(file);
		return 0;
	}
	FirmwareDatImage = (byte *)TAP_MemAlloc_Chk("LoadFirmwareDat", length);
	if (!FirmwareDatImage) {
		TAP_Hdd_Fclose(file);
		return 0;
	}
	FirmwareDatLength = length;
	FirmwareDatReadOk = TAP_Hdd_Fread(FirmwareDatImage, length, 1, file) != 0;
	TAP_Hdd_Fclose(file);
	return 1;
}

/* Every record the header counts must lie inside the file: the readers walk
 * them without looking at the length. The count is compared by division, so
 * a huge or negative count cannot wrap the product. */
static int ImageIsValid(void)
{
	const byte *image = FirmwareDatImage;
	dword count;

	if (!FirmwareDatReadOk || FirmwareDatLength < FIRMWARE_DAT_HEADER_SIZE)
		return 0;
	if (Read32(image + FIRMWARE_DAT_MAGIC_AT) != FIRMWARE_DAT_MAGIC ||
	    Read32(image + FIRMWARE_DAT_FORMAT_AT) != 0)
		return 0;
	count = Read32(image + FIRMWARE_DAT_COUNT_AT);
	if (count > 0x7FFFFFFFu)
		return 0;
	return count <= (FirmwareDatLength - FIRMWARE_DAT_HEADER_SIZE) / FIRMWARE_DAT_RECORD_SIZE;
}

int LoadFirmwareDat(byte **header, byte **firstRecord, byte **afterLastRecord)
{
	dword count;
	int32_t dirMark;

	dirMark = HDD_TAP_PushDirMark();
	if (!FirmwareDatImage && !ReadImage()) {
		HDD_TAP_PopDirMark(dirMark);
		return 0;
	}
	if (!ImageIsValid()) {
		UnloadFirmwareDat();
		HDD_TAP_PopDirMark(dirMark);
		return 0;
	}
	count = Read32(FirmwareDatImage + FIRMWARE_DAT_COUNT_AT);
	if (header)
		*header = FirmwareDatImage;
	if (firstRecord)
		*firstRecord = FirmwareDatImage + FIRMWARE_DAT_HEADER_SIZE;
	if (afterLastRecord)
		*afterLastRecord = FirmwareDatImage + FIRMWARE_DAT_HEADER_SIZE +
		                   (size_t)count * FIRMWARE_DAT_RECORD_SIZE;
	HDD_TAP_PopDirMark(dirMark);
	return 1;
}
