// The engine's ordered binary tree: an unbalanced search tree of unique
// elements under operator<. Pointer elements are ordered by what they point
// to, so a tree of parts is ordered by the parts' names.
#ifndef DSYS_BSTREE_H
#define DSYS_BSTREE_H

#include <type_traits>

template <typename T>
struct BSTreeNode {
    T data;
    BSTreeNode* left = nullptr;
    BSTreeNode* right = nullptr;
};

enum TraversalOrder {
    TRAVERSE_INORDER = 0,
    TRAVERSE_PREORDER = 1,
    TRAVERSE_POSTORDER = 2
};

// The tree owns its nodes, never the elements: the destructor frees nodes
// without reading what they hold, which may already be gone.
template <typename T>
class BSTree {
public:
    BSTree() = default;
    ~BSTree();
    BSTree(const BSTree&) = delete;
    BSTree& operator=(const BSTree&) = delete;

    // Adds data; false, with the tree unchanged, when an equal element is in it.
    bool insert(const T& data);
    // The node whose element equals key, or null.
    BSTreeNode<T>* find(const T& key) const;
    // Unlinks and frees the node whose element equals key; false when none does.
    bool erase(const T& key);

    // fn(node) for every node; reverse swaps the roles of the two children,
    // so an in-order walk then visits the elements in descending order.
    template <typename Fn>
    void traverse(Fn fn, TraversalOrder order = TRAVERSE_INORDER, bool reverse = false);

    int get_count() const { return count; }
    const BSTreeNode<T>* get_root() const { return root; }

private:
    static bool less(const T& a, const T& b);
    bool rec_insert(BSTreeNode<T>*& link, BSTreeNode<T>* node);
    // The node unlinked for key (for a node with two children, the smallest
    // node of its right subtree, whose element has taken the key's place), or
    // null.
    BSTreeNode<T>* rec_remove_node(BSTreeNode<T>*& link, const T& key);
    template <typename Fn>
    static void rec_traverse(BSTreeNode<T>* node, Fn& fn, TraversalOrder order, bool reverse);

    BSTreeNode<T>* root = nullptr;
    int count = 0;
};

template <typename T>
BSTree<T>::~BSTree() {
    // Rotating left children up flattens the tree as it goes: no recursion,
    // whatever the depth.
    while (root) {
        if (BSTreeNode<T>* l = root->left) {
            root->left = l->right;
            l->right = root;
            root = l;
        } else {
            BSTreeNode<T>* next = root->right;
            delete root;
            root = next;
        }
    }
}

template <typename T>
bool BSTree<T>::less(const T& a, const T& b) {
    if constexpr (std::is_pointer_v<T>) {
        return *a < *b;
    } else {
        return a < b;
    }
}

template <typename T>
bool BSTree<T>::insert(const T& data) {
    auto* node = new BSTreeNode<T>{data};
    if (!rec_insert(root, node)) {
        delete node;
        return false;
    }
    count++;
    return true;
}

template <typename T>
bool BSTree<T>::rec_insert(BSTreeNode<T>*& link, BSTreeNode<T>* node) {
    if (!link) {
        link = node;
        return true;
    }
    if (less(node->data, link->data)) {
        return rec_insert(link->left, node);
    }
    if (less(link->data, node->data)) {
        return rec_insert(link->right, node);
    }
    return false;
}

template <typename T>
BSTreeNode<T>* BSTree<T>::find(const T& key) const {
    BSTreeNode<T>* node = root;
    while (node) {
        if (less(key, node->data)) {
            node = node->left;
        } else if (less(node->data, key)) {
            node = node->right;
        } else {
            return node;
        }
    }
    return nullptr;
}

template <typename T>
bool BSTree<T>::erase(const T& key) {
    BSTreeNode<T>* node = rec_remove_node(root, key);
    if (!node) {
        return false;
    }
    delete node;
    count--;
    return true;
}

template <typename T>
BSTreeNode<T>* BSTree<T>::rec_remove_node(BSTreeNode<T>*& link, const T& key) {
    BSTreeNode<T>* node = link;
    if (!node) {
        return nullptr;
    }
    if (less(key, node->data)) {
        return rec_remove_node(node->left, key);
    }
    if (less(node->data, key)) {
        return rec_remove_node(node->right, key);
    }
    if (!node->left || !node->right) {
        link = node->left ? node->left : node->right;
        return node;
    }
    BSTreeNode<T>** min_link = &node->right;
    while ((*min_link)->left) {
        min_link = &(*min_link)->left;
    }
    BSTreeNode<T>* min = *min_link;
    node->data = min->data;
    *min_link = min->right;
    return min;
}

template <typename T>
template <typename Fn>
void BSTree<T>::traverse(Fn fn, TraversalOrder order, bool reverse) {
    rec_traverse(root, fn, order, reverse);
}

template <typename T>
template <typename Fn>
void BSTree<T>::rec_traverse(BSTreeNode<T>* node, Fn& fn, TraversalOrder order, bool reverse) {
    if (!node) {
        return;
    }
    BSTreeNode<T>* first = reverse ? node->right : node->left;
    BSTreeNode<T>* second = reverse ? node->left : node->right;
    if (order == TRAVERSE_PREORDER) {
        fn(node);
    }
    rec_traverse(first, fn, order, reverse);
    if (order == TRAVERSE_INORDER) {
        fn(node);
    }
    rec_traverse(second, fn, order, reverse);
    if (order == TRAVERSE_POSTORDER) {
        fn(node);
    }
}

#endif
