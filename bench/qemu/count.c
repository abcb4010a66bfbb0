/* A qemu-user TCG plug-in that counts the guest instructions executed, per
 * translation block start address:
 *
 *   qemu-mipsel -plugin ./libqemu_count.so,out=FILE PROGRAM ...
 *
 * At exit FILE gets one line per block address, "address instructions" (hex,
 * decimal), the instructions of every execution of every block that starts
 * there. bench/mips_count.py keeps the blocks inside the plug-in's code.
 *
 * Debian ships no qemu-plugin.h, so the few functions of qemu's public
 * plug-in interface (version 1, qemu 7.2) used here are declared below. */
#include <inttypes.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef uint64_t qemu_plugin_id_t;
typedef struct qemu_info_t qemu_info_t;
struct qemu_plugin_tb;

enum qemu_plugin_op { QEMU_PLUGIN_INLINE_ADD_U64 };

typedef void (*qemu_plugin_vcpu_tb_trans_cb_t)(qemu_plugin_id_t id, struct qemu_plugin_tb *tb);
typedef void (*qemu_plugin_udata_cb_t)(qemu_plugin_id_t id, void *userdata);

void qemu_plugin_register_vcpu_tb_trans_cb(qemu_plugin_id_t id, qemu_plugin_vcpu_tb_trans_cb_t cb);
size_t qemu_plugin_tb_n_insns(const struct qemu_plugin_tb *tb);
uint64_t qemu_plugin_tb_vaddr(const struct qemu_plugin_tb *tb);
void qemu_plugin_register_vcpu_tb_exec_inline(struct qemu_plugin_tb *tb, enum qemu_plugin_op op,
                                              void *ptr, uint64_t imm);
void qemu_plugin_register_atexit_cb(qemu_plugin_id_t id, qemu_plugin_udata_cb_t cb,
                                    void *userdata);

__attribute__((visibility("default"))) int qemu_plugin_version = 1;

/* One counter per translation; a block translated again gets another, and
 * the report adds them up by address. */
struct Block {
	uint64_t vaddr;
	uint64_t insns;
	struct Block *next;
};

static struct Block *blocks;
static char outPath[4096];

static void onTranslate(qemu_plugin_id_t id, struct qemu_plugin_tb *tb)
{
	struct Block *b = calloc(1, sizeof *b);

	(void)id;
	if (!b)
		abort();
	b->vaddr = qemu_plugin_tb_vaddr(tb);
	b->next = blocks;
	blocks = b;
	qemu_plugin_register_vcpu_tb_exec_inline(tb, QEMU_PLUGIN_INLINE_ADD_U64, &b->insns,
	                                         qemu_plugin_tb_n_insns(tb));
}

static void onExit(qemu_plugin_id_t id, void *userdata)
{
	FILE *f = fopen(outPath, "w");
	struct Block *b;

	(void)id;
	(void)userdata;
	if (!f)
		return;
	for (b = blocks; b; b = b->next)
		if (b->insns)
			fprintf(f, "%" PRIx64 " %" PRIu64 "\n", b->vaddr, b->insns);
	fclose(f);
}

__attribute__((visibility("default"))) int qemu_plugin_install(qemu_plugin_id_t id,
                                                               const qemu_info_t *info,
                                                               int argc, char **argv)
{
	int i;

	(void)info;
	for (i = 0; i < argc; i++)
		if (strncmp(argv[i], "out=", 4) == 0)
			snprintf(outPath, sizeof outPath, "%s", argv[i] + 4);
	if (!outPath[0]) {
		fprintf(stderr, "qemu_count: give out=FILE\n");
		return -1;
	}
	qemu_plugin_register_vcpu_tb_trans_cb(id, onTranslate);
	qemu_plugin_register_atexit_cb(id, onExit, NULL);
	return 0;
}
