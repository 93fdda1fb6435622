def main():
    total = 0
    for i in range(4):
        total = total + twice(i)
    print(total)
    print(__name__)


def twice(x):
    return x * 2


if __name__ == "__main__":
    main()
