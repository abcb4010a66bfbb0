// hostfs.h in memory, with the POSIX results and errno values the disk
// relies on: a folder must be there to make a name in it, a folder must be
// empty to go, a rename replaces a file and keeps open descriptors working
// on what they opened.

// 64-bit offsets on a 32-bit host too, as disk.cpp has them.
#define _FILE_OFFSET_BITS 64
#include "memfs.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

#include "hostfs.h"

namespace sim
{

namespace
{

struct Node;
using NodePtr = std::shared_ptr<Node>;
using Data = std::shared_ptr<std::string>;

struct Node {
	bool dir = false;
	Data data = std::make_shared<std::string>(); // a file's bytes
	std::map<std::string, NodePtr, std::less<>> children;
};

struct Descriptor {
	NodePtr node;
	uint64_t pos = 0;
	bool reads = false, writes = false;
};

struct Tree {
	NodePtr root = std::make_shared<Node>(Node{true, {}, {}});
	NodePtr kept;
	bool changed = true;
	std::vector<Descriptor> fds; // index + kFirstFd is the descriptor
} tree;

// Far above the descriptors the machine hands out, so that a call that
// reaches the machine's file system with one of these fails.
constexpr int kFirstFd = 1 << 20;

NodePtr copyTree(const NodePtr &from)
{
	auto to = std::make_shared<Node>();
	to->dir = from->dir;
	to->data = from->data;
	for (auto &c : from->children)
		to->children.emplace(c.first, copyTree(c.second));
	return to;
}

int fail(int error)
{
	errno = error;
	return -1;
}

// The components of an absolute path in turn ("" and "." skipped), without
// building anything: the disk looks names up on every host call.
struct Components {
	std::string_view rest;
	bool next(std::string_view *c)
	{
		while (!rest.empty()) {
			size_t slash = rest.find('/');
			*c = rest.substr(0, slash);
			rest = slash == std::string_view::npos ? std::string_view()
			                                       : rest.substr(slash + 1);
			if (!c->empty() && *c != ".")
				return true;
		}
		return false;
	}
};

// An absolute path that never steps back with "..".
bool plain(std::string_view path)
{
	if (path.empty() || path[0] != '/')
		return false;
	Components all{path};
	std::string_view c;
	while (all.next(&c))
		if (c == "..")
			return false;
	return true;
}

// The folder n's entry c, or null with errno set.
Node *step(Node *n, std::string_view c)
{
	if (!n->dir) {
		errno = ENOTDIR;
		return nullptr;
	}
	auto it = n->children.find(c);
	if (it == n->children.end()) {
		errno = ENOENT;
		return nullptr;
	}
	return it->second.get();
}

// The node of a path, or null with errno set.
Node *find(const std::string &path)
{
	if (!plain(path)) {
		errno = ENOENT;
		return nullptr;
	}
	Node *n = tree.root.get();
	Components all{path};
	std::string_view c;
	while (n && all.next(&c))
		n = step(n, c);
	return n;
}

// The folder that holds the last component of path, and that component (a
// view into path).
Node *parentOf(const std::string &path, std::string_view *name)
{
	if (!plain(path)) {
		errno = ENOENT;
		return nullptr;
	}
	Node *n = tree.root.get();
	Components all{path};
	std::string_view c, last;
	bool any = false;
	while (n && all.next(&c)) {
		if (any)
			n = step(n, last);
		last = c;
		any = true;
	}
	if (!n)
		return nullptr;
	if (!any) {
		errno = EBUSY;
		return nullptr;
	}
	if (!n->dir) {
		errno = ENOTDIR;
		return nullptr;
	}
	*name = last;
	return n;
}

Descriptor *descriptor(int fd)
{
	size_t i = size_t(fd) - kFirstFd;
	if (fd < kFirstFd || i >= tree.fds.size() || !tree.fds[i].node) {
		errno = EBADF;
		return nullptr;
	}
	return &tree.fds[i];
}

// A file's bytes, made its own before the first write.
std::string &writable(Node *n)
{
	if (n->data.use_count() > 1)
		n->data = std::make_shared<std::string>(*n->data);
	return *n->data;
}

void describe(const Node *n, struct stat *st)
{
	std::memset(st, 0, sizeof *st);
	st->st_mode = n->dir ? S_IFDIR | 0755 : S_IFREG | 0644;
	st->st_nlink = 1;
	st->st_size = n->dir ? 4096 : off_t(n->data->size());
}

bool importInto(Node *dir, const std::filesystem::path &from, std::string *error)
{
	std::error_code ec;
	for (std::filesystem::directory_iterator it(from, ec), end; !ec && it != end;
	     it.increment(ec)) {
		auto n = std::make_shared<Node>();
		const std::string name = it->path().filename().string();
		if (it->is_directory(ec)) {
			n->dir = true;
			if (!importInto(n.get(), it->path(), error))
				return false;
		} else {
			std::ifstream in(it->path(), std::ios::binary);
			std::ostringstream bytes;
			bytes << in.rdbuf();
			if (!in) {
				*error = "cannot read " + it->path().string();
				return false;
			}
			*n->data = bytes.str();
		}
		dir->children[name] = n;
	}
	if (ec) {
		*error = "cannot list " + from.string() + ": " + ec.message();
		return false;
	}
	return true;
}

} // namespace

namespace memfs
{

bool import(const std::string &hostDir, const std::string &path, std::string *error)
{
	if (!plain(path)) {
		*error = "not an absolute path: " + path;
		return false;
	}
	Node *n = tree.root.get();
	Components all{path};
	std::string_view c;
	while (all.next(&c)) {
		NodePtr &child = n->children[std::string(c)];
		if (!child)
			child = std::make_shared<Node>(Node{true, {}, {}});
		n = child.get();
	}
	tree.changed = true;
	return importInto(n, hostDir, error);
}

void keep()
{
	tree.kept = copyTree(tree.root);
	tree.changed = false;
}

void restore()
{
	tree.fds.clear();
	if (!tree.changed || !tree.kept)
		return;
	tree.root = copyTree(tree.kept);
	tree.changed = false;
}

} // namespace memfs

namespace hostfs
{

int stat(const std::string &path, struct stat *st)
{
	Node *n = find(path);
	if (!n)
		return -1;
	describe(n, st);
	return 0;
}

// The memory disk has no links.
bool hasLinks()
{
	return false;
}

int lstat(const std::string &path, struct stat *st)
{
	return stat(path, st);
}

std::string realpath(const std::string &path)
{
	if (!find(path))
		return std::string();
	std::string out;
	Components all{path};
	std::string_view c;
	while (all.next(&c)) {
		out += '/';
		out += c;
	}
	return out.empty() ? "/" : out;
}

int open(const std::string &path, int flags, mode_t mode)
{
	(void)mode;
	int access = flags & O_ACCMODE;
	std::string_view name;
	Node *dir = parentOf(path, &name);
	if (!dir)
		return -1;
	auto it = dir->children.find(name);
	NodePtr node;
	if (it == dir->children.end()) {
		if (!(flags & O_CREAT))
			return fail(ENOENT);
		node = std::make_shared<Node>();
		dir->children.emplace(std::string(name), node);
		tree.changed = true;
	} else {
		node = it->second;
		if ((flags & O_CREAT) && (flags & O_EXCL))
			return fail(EEXIST);
		if (node->dir)
			return fail(EISDIR);
		if ((flags & O_TRUNC) && access != O_RDONLY && !node->data->empty()) {
			writable(node.get()).clear();
			tree.changed = true;
		}
	}
	Descriptor d;
	d.node = node;
	d.reads = access == O_RDONLY || access == O_RDWR;
	d.writes = access == O_WRONLY || access == O_RDWR;
	for (size_t i = 0; i < tree.fds.size(); i++)
		if (!tree.fds[i].node) {
			tree.fds[i] = d;
			return kFirstFd + int(i);
		}
	tree.fds.push_back(d);
	return kFirstFd + int(tree.fds.size() - 1);
}

int close(int fd)
{
	Descriptor *d = descriptor(fd);
	if (!d)
		return -1;
	*d = Descriptor();
	return 0;
}

ssize_t pread(int fd, void *buf, size_t n, off_t at)
{
	Descriptor *d = descriptor(fd);
	if (!d)
		return -1;
	if (!d->reads || at < 0)
		return fail(d->reads ? EINVAL : EBADF);
	const std::string &bytes = *d->node->data;
	if (uint64_t(at) >= bytes.size())
		return 0;
	size_t got = std::min<uint64_t>(n, bytes.size() - uint64_t(at));
	std::memcpy(buf, bytes.data() + at, got);
	return ssize_t(got);
}

ssize_t pwrite(int fd, const void *buf, size_t n, off_t at)
{
	Descriptor *d = descriptor(fd);
	if (!d)
		return -1;
	if (!d->writes || at < 0)
		return fail(d->writes ? EINVAL : EBADF);
	if (n == 0)
		return 0;
	std::string &bytes = writable(d->node.get());
	if (uint64_t(at) + n > bytes.size())
		bytes.resize(uint64_t(at) + n);
	std::memcpy(bytes.data() + at, buf, n);
	tree.changed = true;
	return ssize_t(n);
}

ssize_t read(int fd, void *buf, size_t n)
{
	Descriptor *d = descriptor(fd);
	ssize_t got = d ? pread(fd, buf, n, off_t(d->pos)) : -1;
	if (got > 0)
		d->pos += uint64_t(got);
	return got;
}

ssize_t write(int fd, const void *buf, size_t n)
{
	Descriptor *d = descriptor(fd);
	ssize_t done = d ? pwrite(fd, buf, n, off_t(d->pos)) : -1;
	if (done > 0)
		d->pos += uint64_t(done);
	return done;
}

int ftruncate(int fd, off_t length)
{
	Descriptor *d = descriptor(fd);
	if (!d)
		return -1;
	if (!d->writes || length < 0)
		return fail(d->writes ? EINVAL : EBADF);
	writable(d->node.get()).resize(size_t(length));
	tree.changed = true;
	return 0;
}

off_t lseek(int fd, off_t pos, int whence)
{
	Descriptor *d = descriptor(fd);
	if (!d)
		return -1;
	int64_t base = whence == SEEK_SET   ? 0
	               : whence == SEEK_CUR ? int64_t(d->pos)
	               : whence == SEEK_END ? int64_t(d->node->data->size())
	                                    : -1;
	if (base < 0)
		return fail(EINVAL);
	if ((pos > 0 && base > INT64_MAX - pos) || base + pos < 0)
		return fail(pos > 0 ? EOVERFLOW : EINVAL);
	d->pos = uint64_t(base + pos);
	return off_t(d->pos);
}

int fstat(int fd, struct stat *st)
{
	Descriptor *d = descriptor(fd);
	if (!d)
		return -1;
	describe(d->node.get(), st);
	return 0;
}

// unlink and rmdir: the same removal, each refusing the other's kind.
static int removeEntry(const std::string &path, bool folder)
{
	std::string_view name;
	Node *dir = parentOf(path, &name);
	if (!dir)
		return -1;
	auto it = dir->children.find(name);
	if (it == dir->children.end())
		return fail(ENOENT);
	if (it->second->dir != folder)
		return fail(folder ? ENOTDIR : EISDIR);
	if (folder && !it->second->children.empty())
		return fail(ENOTEMPTY);
	dir->children.erase(it);
	tree.changed = true;
	return 0;
}

int unlink(const std::string &path)
{
	return removeEntry(path, false);
}

int rmdir(const std::string &path)
{
	return removeEntry(path, true);
}

int mkdir(const std::string &path, mode_t mode)
{
	(void)mode;
	std::string_view name;
	Node *dir = parentOf(path, &name);
	if (!dir)
		return -1;
	if (dir->children.find(name) != dir->children.end())
		return fail(EEXIST);
	dir->children.emplace(std::string(name), std::make_shared<Node>(Node{true, {}, {}}));
	tree.changed = true;
	return 0;
}

// As rename(2): a file replaces a file, a folder replaces an empty folder,
// and a folder cannot move inside itself.
int rename(const std::string &from, const std::string &to)
{
	std::string_view fromName, toName;
	Node *fromDir = parentOf(from, &fromName);
	if (!fromDir)
		return -1;
	auto it = fromDir->children.find(fromName);
	if (it == fromDir->children.end())
		return fail(ENOENT);
	NodePtr moving = it->second;
	Node *toDir = parentOf(to, &toName);
	if (!toDir)
		return -1;
	// toDir lying inside the folder that moves: a walk from the root along
	// to's path passes through it.
	if (moving->dir) {
		Node *n = tree.root.get();
		Components all{to};
		std::string_view c, last;
		for (bool any = false; all.next(&c); last = c, any = true) {
			if (!any)
				continue;
			n = n->children.find(last)->second.get();
			if (n == moving.get())
				return fail(EINVAL);
		}
	}
	auto target = toDir->children.find(toName);
	if (target != toDir->children.end()) {
		if (target->second == moving)
			return 0;
		if (moving->dir && !target->second->dir)
			return fail(ENOTDIR);
		if (!moving->dir && target->second->dir)
			return fail(EISDIR);
		if (target->second->dir && !target->second->children.empty())
			return fail(ENOTEMPTY);
	}
	fromDir->children.erase(it);
	toDir->children[std::string(toName)] = moving;
	tree.changed = true;
	return 0;
}

} // namespace hostfs

} // namespace sim
