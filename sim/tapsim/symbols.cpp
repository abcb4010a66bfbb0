// Names for addresses inside the plug-in that the dynamic symbol table does
// not know (static functions): the file's own symbol table, when it has one.
#include <elf.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "hostfile.h"
#include "tapsim.h"

namespace tapsim
{
namespace
{

// Turns an offset in an ELF file into a function's name plus the distance into it. symbolInFile
// reads the whole file, checks the magic and picks the 32-bit or 64-bit structures; lookUp then
// goes through the section headers to the symbol tables and returns the first function whose range
// holds the offset. An empty string means no name was found.
template <typename Ehdr, typename Shdr, typename Sym>
std::string lookUp(const std::vector<char> &f, uint64_t offset)
{
	if (f.size() < sizeof(Ehdr))
		return "";
	Ehdr eh;
	std::memcpy(&eh, f.data(), sizeof eh);
	if (eh.e_shoff == 0 || eh.e_shentsize != sizeof(Shdr) ||
	    eh.e_shoff + uint64_t(eh.e_shnum) * sizeof(Shdr) > f.size())
		return "";
	std::vector<Shdr> sections(eh.e_shnum);
	std::memcpy(sections.data(), f.data() + eh.e_shoff, sections.size() * sizeof(Shdr));
	for (const Shdr &s : sections) {
		if (s.sh_type != SHT_SYMTAB || s.sh_link >= sections.size())
			continue;
		const Shdr &strtab = sections[s.sh_link];
		if (s.sh_offset + s.sh_size > f.size() ||
		    strtab.sh_offset + strtab.sh_size > f.size())
			continue;
		for (uint64_t at = s.sh_offset; at + sizeof(Sym) <= s.sh_offset + s.sh_size;
		     at += sizeof(Sym)) {
			Sym sym;
			std::memcpy(&sym, f.data() + at, sizeof sym);
			bool function = (sym.st_info & 0xF) == STT_FUNC;
			// The range is half open, so a symbol of size 0 never matches. With st_value 0x1200
			// and st_size 0x40, offset 0x1234 gives "+0x34" and 0x1240 is outside.
			if (!function || offset < sym.st_value ||
			    offset >= sym.st_value + sym.st_size || sym.st_name >= strtab.sh_size)
				continue;
			const char *name = f.data() + strtab.sh_offset + sym.st_name;
			char plus[32];
			std::snprintf(plus, sizeof plus, "+0x%llx",
			              (unsigned long long)(offset - sym.st_value));
			// A name without a closing NUL stops at the string table's end.
			return std::string(name, strnlen(name, strtab.sh_size - sym.st_name)) +
			       plus;
		}
	}
	return "";
}

} // namespace

std::string symbolInFile(const std::string &file, uint64_t offset)
{
	std::string bytes, why;
	sim::readHostFile(file, &bytes, &why);
	std::vector<char> f(bytes.begin(), bytes.end());
	// The length test comes first: the magic and EI_CLASS lie within EI_NIDENT bytes.
	if (f.size() < EI_NIDENT || std::memcmp(f.data(), ELFMAG, SELFMAG) != 0)
		return "";
	if (f[EI_CLASS] == ELFCLASS64)
		return lookUp<Elf64_Ehdr, Elf64_Shdr, Elf64_Sym>(f, offset);
	return lookUp<Elf32_Ehdr, Elf32_Shdr, Elf32_Sym>(f, offset);
}

} // namespace tapsim
