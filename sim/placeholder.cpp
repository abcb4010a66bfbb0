namespace sim { int placeholder; }
