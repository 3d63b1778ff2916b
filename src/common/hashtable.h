// The engine's chained hash table: a fixed number of buckets, each a list of
// key/value pairs in insertion order. The user supplies the hash function and,
// optionally, a destructor that the table calls on every value when it dies.
#ifndef COMMON_HASHTABLE_H
#define COMMON_HASHTABLE_H

#include <cassert>
#include <list>
#include <utility>
#include <vector>

template <typename Key, typename Value>
struct Pair {
    Key key;
    Value value;
};

template <typename Key, typename Value>
class HashTable {
public:
    using HashFunction = unsigned int (*)(const Key&, unsigned long);
    using DataDestructor = void (*)(Value);

    explicit HashTable(unsigned long size) : size(size), buckets(size) { assert(size > 0); }

    ~HashTable() {
        for (auto& bucket : buckets) {
            if (data_destructor) {
                for (auto& entry : bucket) {
                    data_destructor(entry.value);
                }
            }
            bucket.clear();
        }
    }

    // The destructor runs once per entry, so the table is never copied.
    HashTable(const HashTable&) = delete;
    HashTable& operator=(const HashTable&) = delete;

    // Must be set before insert, find or hash.
    void set_hash_function(HashFunction f) { hash_function = f; }
    // Null leaves the values alone when the table is destroyed.
    void SetDataDestructor(DataDestructor f) { data_destructor = f; }

    // A hash function result out of range is reduced into it.
    unsigned int hash(const Key& key) const {
        assert(hash_function);
        unsigned int h = hash_function(key, size);
        return h < size ? h : static_cast<unsigned int>(h % size);
    }

    // Appends to the key's bucket; an entry with an equal key stays, and find
    // keeps returning the older one.
    void insert(Key key, Value value) {
        buckets[hash(key)].push_back(Pair<Key, Value>{std::move(key), std::move(value)});
    }

    // The first entry with an equal key, or null. The pointer stays valid
    // until the table is destroyed (entries are never removed).
    Pair<Key, Value>* find(Key key) {
        for (auto& entry : buckets[hash(key)]) {
            if (entry.key == key) {
                return &entry;
            }
        }
        return nullptr;
    }

private:
    unsigned long size;
    std::vector<std::list<Pair<Key, Value>>> buckets;
    HashFunction hash_function = nullptr;
    DataDestructor data_destructor = nullptr; // not owned: a plain function
};

#endif
