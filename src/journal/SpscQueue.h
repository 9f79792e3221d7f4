#pragma once

#include <atomic>
#include <optional>
#include <utility>

namespace zuvalo::journal {

// An unbounded lock-free queue for one producer thread and one consumer thread: push never
// waits and never fails (it allocates one node), pop never waits. Values come out in the order
// they went in. Whatever is left is destroyed with the queue.
template <typename T> class SpscQueue {
public:
    SpscQueue()
        : m_head(new Node)
        , m_tail(m_head) {}
    SpscQueue(const SpscQueue&) = delete;
    SpscQueue& operator=(const SpscQueue&) = delete;
    ~SpscQueue() {
        while (m_head != nullptr) {
            Node* next = m_head->next.load(std::memory_order_relaxed);
            delete m_head;
            m_head = next;
        }
    }

    // Producer thread only.
    void push(T value) {
        Node* node = new Node;
        node->value = std::move(value);
        m_tail->next.store(node, std::memory_order_release);
        m_tail = node;
    }

    // Consumer thread only. Nothing when the queue is empty.
    std::optional<T> pop() {
        Node* next = m_head->next.load(std::memory_order_acquire);
        if (next == nullptr) {
            return std::nullopt;
        }
        std::optional<T> value(std::move(next->value));
        next->value.reset();
        delete m_head; // the old stub; `next` becomes the new one
        m_head = next;
        return value;
    }

private:
    struct Node {
        std::atomic<Node*> next{nullptr};
        std::optional<T> value;
    };

    Node* m_head; // consumer's: a stub whose successor is the next value
    Node* m_tail; // producer's: the node pushed last
};

} // namespace zuvalo::journal
