"""Reads the tree file of WriteClusterTreeFile with h5py, as a user would, with no help from our code."""

import sys
import unittest

import h5py


class ClusterTreeFile(unittest.TestCase):
    def setUp(self):
        self.file = h5py.File(sys.argv[1], "r")

    def tearDown(self):
        self.file.close()

    def test_holds_both_trees(self):
        self.assertEqual(["clusterTree", "otherTree"], sorted(self.file.keys()))

    def test_cluster_counts_are_two_zero_five(self):
        tree = self.file["clusterTree"]
        self.assertEqual([2, 0, 5], tree["nClusters"][...].tolist())
        self.assertEqual(3, tree.attrs["entries"])

    def test_cluster_energies_are_vectors_of_lengths_two_zero_five(self):
        energies = self.file["clusterTree"]["clusterEnergies"][...]
        self.assertEqual([2, 0, 5], [len(entry) for entry in energies])
        self.assertEqual([0.5, 1.5], energies[0].tolist())
        self.assertEqual([20.5, 21.5, 22.5, 23.5, 24.5], energies[2].tolist())

    def test_second_tree_saved_with_update_is_there(self):
        self.assertEqual([1.5], self.file["otherTree"]["value"][...].tolist())


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
