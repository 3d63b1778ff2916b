// The engine's doubly linked list: nodes linked through next and prev, walked
// from begin() by following next until null. The curves keep their control
// points in one.
#ifndef COMMON_LINKED_LIST_H
#define COMMON_LINKED_LIST_H

template <typename T>
struct ListNode {
    T data;
    ListNode* next = nullptr;
    ListNode* prev = nullptr;

    ListNode() : data() {}
    explicit ListNode(const T& value) : data(value) {}
};

template <typename T>
class LinkedList {
public:
    LinkedList() = default;
    ~LinkedList() {
        while (head) {
            erase(head);
        }
    }

    // The list owns its nodes, so a copy would free them twice.
    LinkedList(const LinkedList&) = delete;
    LinkedList& operator=(const LinkedList&) = delete;

    ListNode<T>* begin() { return head; }
    const ListNode<T>* begin() const { return head; }
    // The last node (null when empty), for walking backwards through prev.
    ListNode<T>* end() { return tail; }
    const ListNode<T>* end() const { return tail; }

    int size() const { return sz; }

    void push_back(T value) { push_back(new ListNode<T>(value)); }

    // Links a node allocated with new; the list owns it from then on.
    void push_back(ListNode<T>* node) { insert(nullptr, node); }

    // Links the node in front of pos; a null pos appends.
    void insert(ListNode<T>* pos, ListNode<T>* node) {
        node->next = pos;
        node->prev = pos ? pos->prev : tail;
        if (node->prev) {
            node->prev->next = node;
        } else {
            head = node;
        }
        if (pos) {
            pos->prev = node;
        } else {
            tail = node;
        }
        sz++;
    }

    void insert(ListNode<T>* pos, T value) { insert(pos, new ListNode<T>(value)); }

    // Unlinks the node and hands it back to the caller, who then owns it.
    ListNode<T>* remove(ListNode<T>* node) {
        if (!node) {
            return nullptr;
        }
        if (node->prev) {
            node->prev->next = node->next;
        } else {
            head = node->next;
        }
        if (node->next) {
            node->next->prev = node->prev;
        } else {
            tail = node->prev;
        }
        node->next = node->prev = nullptr;
        sz--;
        return node;
    }

    // Unlinks and frees the node; returns the node that followed it.
    ListNode<T>* erase(ListNode<T>* node) {
        if (!node) {
            return nullptr;
        }
        ListNode<T>* next = node->next;
        delete remove(node);
        return next;
    }

    // The first node whose data equals value, or null.
    ListNode<T>* find(const T& value) {
        for (ListNode<T>* node = head; node; node = node->next) {
            if (node->data == value) {
                return node;
            }
        }
        return nullptr;
    }

    // Counts by walking the links, which size() does not: a consistency check.
    int count_nodes() const {
        int count = 0;
        for (const ListNode<T>* node = head; node; node = node->next) {
            count++;
        }
        return count;
    }

private:
    ListNode<T>* head = nullptr;
    ListNode<T>* tail = nullptr;
    int sz = 0;
};

#endif
